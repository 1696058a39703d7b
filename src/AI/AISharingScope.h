#pragma once

#include "AI/ModelConfiguration.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// What one request shares with one service.
struct AISharingScope {
    // The chat-completions address with scheme and host in lower case and a default port left out.
    QString endpoint;
    bool includesImages = false;
    // The request carries the model's response instructions.
    bool includesResponsePreferences = false;
    // The most earlier turns the request may carry; none means no limit.
    std::optional<qint64> historyTurnLimit;

    bool operator==(const AISharingScope&) const = default;

    // invalidConfiguration when the configuration's address or model name is unusable.
    static ModelResult<AISharingScope> make(const ModelConfiguration& configuration, bool includesImages);

    QJsonObject toJson() const;
    static std::optional<AISharingScope> fromJson(const QJsonValue& value);
};
