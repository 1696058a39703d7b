#pragma once

#include "AI/ChatTurn.h"
#include "AI/ConversationDraft.h"
#include "AI/ModelConfiguration.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>

// One chat-completions request, built and checked before anything is sent: the fixed system text,
// the materials as tagged blocks, the previous turns that fit the budgets, and the question.
struct AIChatRequest {
    static constexpr qsizetype maximumMaterials = 20;
    static constexpr qsizetype maximumImages = 5;
    static constexpr qsizetype maximumImageBytes = 8'388'608;
    static constexpr qsizetype maximumTextBytes = 200'000;
    static constexpr qsizetype maximumMessagesBytes = 15'728'640;
    static constexpr qsizetype maximumBodyBytes = 16'777'216;

    static const QString systemText;
    static const QString questionHeading;

    QUrl url;
    // Compact JSON, exactly the bytes sent.
    QByteArray body;
    // The trimmed key; no Authorization header when empty.
    QByteArray key;
    qint64 timeoutSeconds = 180;

    // POST with JSON, the bearer key, no redirects followed, no cookies, no cache.
    QNetworkRequest networkRequest() const;

    // Runs off the main thread: image materials are decoded and re-encoded as PNG here. A key with
    // control characters is refused as a keychain failure, since it would break the header.
    static ModelResult<AIChatRequest> build(const ModelConfiguration& configuration, const QString& key,
                                            const QList<ConversationMaterial>& materials,
                                            const QList<ChatTurn>& history, const QString& question);

    // The material title or source as a quoted literal.
    static QString quoted(const QString& text);
    // True when the text holds a character that must never reach a header value.
    static bool hasControlCharacters(const QString& text);
};
