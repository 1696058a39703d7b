#pragma once

#include "Models/ClipItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <variant>

// One clip as a conversation shows and sends it: its text, or the bytes of its image.
struct ConversationMaterial {
    QUuid id;
    QUuid sourceClipID;
    QString title;
    QString source;
    std::optional<QString> sourceBundleID;
    // Exactly one of the two is present.
    std::optional<QString> text;
    std::optional<QByteArray> imageData;

    bool operator==(const ConversationMaterial&) const = default;
};

// The materials a conversation starts from, one per chosen clip, in the clips' order. Lives in
// memory only.
struct ConversationDraft {
    // Why the chosen clips cannot become a draft.
    class MaterialError {
    public:
        enum class Kind { missingImage, unsupported, empty };

        static MaterialError missingImage(QString title) { return {Kind::missingImage, std::move(title)}; }
        static MaterialError unsupported(QString title) { return {Kind::unsupported, std::move(title)}; }
        static MaterialError empty() { return {Kind::empty, {}}; }

        Kind kind() const { return m_kind; }
        // The clip's title; empty for `empty`.
        const QString& title() const { return m_title; }
        // The message in the interface language, naming the clip where there is one.
        QString localizedDescription() const;

        bool operator==(const MaterialError&) const = default;

    private:
        MaterialError(Kind kind, QString title) : m_kind(kind), m_title(std::move(title)) {}

        Kind m_kind;
        QString m_title;
    };

    // The bytes of a readable image file of an image or file clip, or none.
    using ImageReader = std::function<std::optional<QByteArray>(const ClipItem&)>;
    using CaptureResult = std::variant<ConversationDraft, MaterialError>;

    QUuid id;
    QList<ConversationMaterial> materials;

    // All or nothing: the first clip that cannot be used ends the capture with its error, and the
    // reader is not asked about the clips after it. The reader is used only during the call.
    static CaptureResult capture(const QList<ClipItem>& items, const ImageReader& readImage);

    bool operator==(const ConversationDraft&) const = default;
};
