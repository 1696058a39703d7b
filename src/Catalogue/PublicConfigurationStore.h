#pragma once

#include "Catalogue/PublicCloudClient.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace CappedHttp {
class Network;
}

// The catalogue the About page shows: the built-in one, replaced by an accepted cache file at
// start and by a fetched catalogue once it is written to that cache. Fetching is throttled to one
// a minute, one a day after a success unless forced, with back-off after failures. Main thread.
class PublicConfigurationStore : public QObject {
    Q_OBJECT
public:
    enum class Status { saved, failed, waiting };
    Q_ENUM(Status)

    static constexpr qint64 maximumCacheBytes = 262'144;
    static constexpr qint64 minimumInterval = 60;
    static constexpr qint64 freshness = 86'400;
    static constexpr qint64 maximumBackOff = 3600;
    // The longest wait a service's retry hint can impose, in seconds.
    static constexpr double longestRetryHint = 86'400;

    using Clock = std::function<QDateTime()>;
    using Loader = std::function<QCoro::Task<PublicFetchResult>()>;

    // Without settings the cache is never read and nothing is fetched. A null loader fetches
    // through the cloud client.
    PublicConfigurationStore(std::optional<PublicCloudSettings> settings, QString cacheFile, Clock now = {},
                             Loader loader = {}, QObject* parent = nullptr);
    ~PublicConfigurationStore() override;

    static PublicConfigurationStore& shared();
    // "public-configuration.json" in the data folder.
    static QString defaultCacheFile();

    const PublicConfiguration& value() const { return m_value; }
    std::optional<QDateTime> lastUpdated() const { return m_lastUpdated; }
    bool isRefreshing() const { return m_refreshing; }
    std::optional<Status> status() const { return m_status; }
    const std::optional<PublicCloudSettings>& settings() const { return m_settings; }

    QCoro::Task<> refresh(bool force);
    // The same, for callers that do not wait.
    void requestRefresh(bool force);

    // The back-off after `failures` failures in a row, in seconds.
    static qint64 backOff(int failures);

Q_SIGNALS:
    void valueChanged();
    void lastUpdatedChanged();
    void isRefreshingChanged();
    void statusChanged();

private:
    void readCache();
    // The reason the write failed, or none.
    std::optional<QString> writeCache(const PublicConfiguration& configuration, const QDateTime& fetchedAt) const;
    void setStatus(Status status);
    void setRefreshing(bool refreshing);
    void fail(const PublicFetchFailure& failure);

    std::optional<PublicCloudSettings> m_settings;
    QString cacheFile;
    Clock now;
    Loader loader;
    CappedHttp::Network* network = nullptr;

    PublicConfiguration m_value;
    std::optional<QDateTime> m_lastUpdated;
    bool m_refreshing = false;
    std::optional<Status> m_status;
    std::optional<QDateTime> lastAttempt;
    std::optional<QDateTime> retryNotBefore;
    int failures = 0;
};
