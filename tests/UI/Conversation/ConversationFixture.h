/*
 * Gives conversation tests a complete setting that touches neither the network outside the machine
 * nor stored settings. The constructor starts the server, installs the two shared stores and then
 * adds a model whose address is the server's; the destructor takes the stores away again. Because
 * the stores are process-wide, only one fixture can be in use at a time, and whatever uses them
 * must be gone before it. Tests queue replies with answer() before the request that is to receive
 * them.
 */
#pragma once

#include "AI/AIModelSettings.h"
#include "AI/AISharingConsentStore.h"
#include "AI/ConversationDraft.h"
#include "Platform/Offline/MemorySecretStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/QuickItems.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <memory>

// A conversation's surroundings: a chat service on the loopback server, one enabled model that
// points at it, and consent and model stores of their own in memory.
struct ConversationFixture {
    std::unique_ptr<LoopbackHttpServer> server = std::make_unique<LoopbackHttpServer>();
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    SavedModel model;

    ConversationFixture() {
        // Comes first because addModel() below builds the model's address from the server's url(),
        // which needs the port it listens on.
        server->listen();
        AISharingConsentStore::setShared(std::make_unique<AISharingConsentStore>(defaults));
        AIModelSettings::setShared(std::make_unique<AIModelSettings>(
            defaults, ModelKeychain(std::make_shared<MemorySecretStore>(), QStringLiteral("test.model-api-key"))));
        // Needs the shared model settings installed just above, since addModel() commits to them.
        model = addModel(QStringLiteral("local-model"));
    }

    ~ConversationFixture() {
        AIModelSettings::setShared(nullptr);
        AISharingConsentStore::setShared(nullptr);
    }

    SavedModel addModel(const QString& name, bool enabled = true) {
        ModelConfiguration configuration;
        configuration.baseURL = server->url(QStringLiteral("/v1")).toString();
        configuration.model = name;
        const SavedModel saved{QUuid::createUuid(), configuration, enabled};
        // Changes a copy of the library and commits it whole, so models added earlier stay. A new
        // UUID each time lets two models share one name.
        ModelLibrary library = AIModelSettings::shared().library();
        library.upsert(saved);
        AIModelSettings::shared().commit(library);
        return saved;
    }

    // The smallest chat completion reply the tests use: for "A note." it is
    // {"choices":[{"message":{"content":"A note.","role":"assistant"}}]}.
    static QByteArray answerBody(const QString& content) {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), content}};
        return QJsonDocument(QJsonObject{{QStringLiteral("choices"),
                                          QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}})
            .toJson(QJsonDocument::Compact);
    }

    void answer(const QString& content) {
        server->enqueue(LoopbackHttpServer::Response::json(200, answerBody(content)));
    }

    // One text material with new ids on each call, so two drafts never share an identity even when
    // their text is the same.
    static ConversationDraft draft(const QString& text = QStringLiteral("the clip's text")) {
        ConversationMaterial material;
        material.id = QUuid::createUuid();
        material.title = QStringLiteral("Note");
        material.source = QStringLiteral("Editor");
        material.text = text;
        return {QUuid::createUuid(), {material}};
    }
};
