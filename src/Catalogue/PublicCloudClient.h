#pragma once

#include "Catalogue/PublicConfiguration.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <optional>

namespace CappedHttp {
class Network;
}

// Where the catalogue record may be read: a container, its environment and the API token of the
// web service. All three come from the deployment; any missing means the catalogue is never fetched.
struct PublicCloudSettings {
    QString containerIdentifier;
    // "Development" or "Production".
    QString environment;
    QString apiToken;
    // The web service's root; a test or a deployment may point elsewhere (https, or http to loopback).
    QUrl serviceURL;

    bool operator==(const PublicCloudSettings&) const = default;

    // "<container>|<environment>|public-catalog-v1": the cache belongs to this.
    QString identity() const;

    static std::optional<PublicCloudSettings> fromInfo(const QVariantMap& info);
    static std::optional<PublicCloudSettings> current();
};

// How a fetch failed: a catalogue error, or the service's own error with its retry hint.
struct PublicFetchFailure {
    std::optional<PublicConfigurationError> error;
    // Seconds; only from the service.
    std::optional<double> retryAfter;
};

struct PublicFetchResult {
    std::optional<PublicConfiguration> value;
    PublicFetchFailure failure;
};

// Reads the one catalogue record through the records-query endpoint of the cloud database's web
// service and converts it. Holds no state between fetches.
class PublicCloudClient {
public:
    static constexpr qint64 maximumResponseBytes = 1'048'576;
    static constexpr qint64 maximumProductsBytes = 65'536;
    // However slowly the service answers, over all its pages.
    static constexpr std::chrono::milliseconds fetchDeadline = std::chrono::minutes(1);

    explicit PublicCloudClient(PublicCloudSettings settings) : settings(std::move(settings)) {}

    // Every page must bring a record: one that brings none while it names a next page fails the
    // fetch, and two records, so two pages, are all it ever asks for.
    QCoro::Task<PublicFetchResult> fetch(CappedHttp::Network* network,
                                         std::chrono::milliseconds deadline = fetchDeadline) const;

    // A record of the service's JSON form ("recordType", "fields" of {"value", "type"}).
    static PublicFetchResult fromRecord(const QJsonObject& record);

private:
    QUrl queryURL() const;
    PublicCloudSettings settings;
};
