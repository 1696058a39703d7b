/*
 * Gives a test a settings object whose defaults and key stores it also holds through shared
 * pointers, so stored values can be seeded or read without going through the settings. Building
 * the fixture starts the server, and a model made without an address points at it, so a connection
 * test runs against the replies queued beforehand.
 */
#pragma once

#include "AI/AIModelSettings.h"
#include "Platform/Offline/MemorySecretStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/LoopbackHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

// A model library over memory defaults and keys, and a chat service on the loopback interface.
struct ModelEditorFixture {
    static inline const QString service = QStringLiteral("test.quillfen.model-api-key");

    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<AIModelSettings> settings;
    LoopbackHttpServer server;

    ModelEditorFixture() {
        settings = std::make_unique<AIModelSettings>(defaults, ModelKeychain(secrets, service));
        server.listen();
    }

    QString baseURL() const { return server.url(QStringLiteral("/v1")).toString(); }
    // Keys are filed under the full request address, not the base address, so models with the same
    // base address share one entry.
    QString account() const { return server.url(QStringLiteral("/v1/chat/completions")).toString(); }

    // The id is new on each call, so two models with the same name still count as different ones.
    SavedModel model(const QString& name, const QString& address = {}) const {
        ModelConfiguration configuration;
        configuration.baseURL = address.isEmpty() ? baseURL() : address;
        configuration.model = name;
        return {QUuid::createUuid(), configuration, true};
    }

    // Puts models straight into the library.
    void keep(const QList<SavedModel>& models) {
        ModelLibrary library;
        library.models = models;
        settings->commit(library);
    }

    // Queues a single reply. Status 200 gets the smallest chat body with a message in it, and any
    // other status an empty JSON object.
    void answer(int status = 200) {
        const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                  {QStringLiteral("content"), QStringLiteral("ok")}};
        server.enqueue(LoopbackHttpServer::Response::json(
            status, status == 200
                        ? QJsonDocument(QJsonObject{{QStringLiteral("choices"),
                                                     QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}})
                              .toJson(QJsonDocument::Compact)
                        : QByteArray("{}")));
    }
};
