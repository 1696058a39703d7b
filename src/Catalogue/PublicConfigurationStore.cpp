/*
 * Moves the catalogue from the bundled value, through an optional cache file read during
 * construction, to whatever a refresh brings in. A refresh passes the throttling gates, awaits the
 * loader, checks the result, writes the cache and only then replaces the value in memory. Failures
 * after the gates end in one place that sets the back-off and leaves the value alone. The flag
 * raised before the await keeps a second refresh from overlapping the first.
 */
#include "Catalogue/PublicConfigurationStore.h"

#include "Platform/LocalFiles.h"
#include "Util/CappedHttp.h"
#include "Util/DataFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPointer>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace {

// Cached times are seconds from this instant, so 2001-01-02 00:00 UTC is stored as 86400 and
// earlier times are negative.
const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
// 1970-01-01, in seconds since the reference date.
constexpr double earliestFetch = -978'307'200;

double secondsSinceReference(const QDateTime& time) {
    return double(referenceDate.msecsTo(time)) / 1000.0;
}

} // namespace

PublicConfigurationStore::PublicConfigurationStore(std::optional<PublicCloudSettings> settings, QString cacheFile,
                                                   Clock now, Loader loader, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), cacheFile(std::move(cacheFile)),
      now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })), loader(std::move(loader)),
      m_value(PublicConfiguration::bundled()) {
    // The parameter of the same name was moved from above, so the member must be tested through
    // this.
    if (!this->loader && m_settings) {
        network = CappedHttp::makeNetwork(this);
        this->loader = [client = PublicCloudClient(*m_settings), manager = network] { return client.fetch(manager); };
    }
    if (m_settings) {
        readCache();
    }
}

PublicConfigurationStore::~PublicConfigurationStore() = default;

PublicConfigurationStore& PublicConfigurationStore::shared() {
    static PublicConfigurationStore* store =
        new PublicConfigurationStore(PublicCloudSettings::current(), defaultCacheFile());
    return *store;
}

QString PublicConfigurationStore::defaultCacheFile() {
    return QDir(DataFolders::localBase()).filePath(QStringLiteral("public-configuration.json"));
}

// All or nothing: any rejected field leaves the bundled value and an empty update time. No signal
// is needed because this runs inside the constructor.
void PublicConfigurationStore::readCache() {
    // The size is checked before anything is read.
    const QFileInfo info(cacheFile);
    if (!info.isFile() || info.size() > maximumCacheBytes) {
        return;
    }
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(cacheFile);
    // Checked again on the bytes read, since the file can grow after the first check.
    if (!read.data || read.data->size() > maximumCacheBytes) {
        return;
    }
    // Malformed JSON becomes an empty object, from which no value can be read, so it is rejected
    // below.
    const QJsonObject cache = QJsonDocument::fromJson(*read.data).object();
    const QJsonValue fetchedAt = cache.value(QLatin1StringView("fetchedAt"));
    const auto value = PublicConfiguration::fromJson(cache.value(QLatin1StringView("value")));
    if (cache.value(QLatin1StringView("identity")).toString() != m_settings->identity() || !value ||
        value->revision < 1 || !fetchedAt.isDouble()) {
        return;
    }
    // Compared as numbers before any conversion: a time after now, before the clock's epoch, or not
    // a number at all is no time a fetch was made.
    const double seconds = fetchedAt.toDouble();
    // The negated form also rejects NaN, for which both comparisons are false.
    if (!(seconds >= earliestFetch && seconds <= secondsSinceReference(now()))) {
        return;
    }
    const QDateTime time = referenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
    if (time > now() || value->validate()) {
        return;
    }
    m_value = *value;
    m_lastUpdated = time;
}

std::optional<QString> PublicConfigurationStore::writeCache(const PublicConfiguration& configuration,
                                                            const QDateTime& fetchedAt) const {
    const QJsonObject cache{{QStringLiteral("identity"), m_settings->identity()},
                            {QStringLiteral("fetchedAt"), secondsSinceReference(fetchedAt)},
                            {QStringLiteral("value"), configuration.toJson()}};
    const QByteArray bytes = QJsonDocument(cache).toJson(QJsonDocument::Compact);
    // The same limit applies when reading, so an oversized catalogue is refused before the
    // existing file is touched.
    if (bytes.size() > maximumCacheBytes) {
        return QStringLiteral("too large");
    }
    if (!LocalFiles::makeOwnerOnlyFolder(QFileInfo(cacheFile).absolutePath())) {
        return QStringLiteral("no folder");
    }
    return LocalFiles::writeAtomically(cacheFile, bytes);
}

// Doubles from one minute: 60, 120, 240, 480, 960, 1920, then 3840 cut to 3600. The clamp keeps
// the shift between 0 and 6 however long the run of failures.
qint64 PublicConfigurationStore::backOff(int failures) {
    const int n = std::clamp(failures, 1, 7);
    return std::min<qint64>(60LL << (n - 1), maximumBackOff);
}

void PublicConfigurationStore::setStatus(Status status) {
    if (m_status != status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void PublicConfigurationStore::setRefreshing(bool refreshing) {
    if (m_refreshing != refreshing) {
        m_refreshing = refreshing;
        Q_EMIT isRefreshingChanged();
    }
}

// A QCoro task starts at once and keeps running when its handle is dropped.
void PublicConfigurationStore::requestRefresh(bool force) {
    refresh(force);
}

void PublicConfigurationStore::fail(const PublicFetchFailure& failure) {
    ++failures;
    double delay = double(backOff(failures));
    // Bounded before it becomes milliseconds: a hint of 1e300 seconds would not fit.
    if (failure.retryAfter && std::isfinite(*failure.retryAfter)) {
        // A hint can lengthen the back-off but not shorten it. After a first failure, a hint of 10
        // gives 60 seconds, 300 gives 300, and 1e300 gives 86400.
        delay = std::clamp(*failure.retryAfter, delay, std::max(delay, longestRetryHint));
    }
    retryNotBefore = now().addMSecs(qint64(delay * 1000.0));
    setStatus(Status::failed);
    // Cleared last, so a refresh started from a statusChanged handler is still turned away.
    setRefreshing(false);
}

QCoro::Task<> PublicConfigurationStore::refresh(bool force) {
    if (!m_settings || m_refreshing) {
        co_return;
    }
    const QDateTime t = now();
    // Forcing does not bypass this gate. An attempt 59 seconds after the last is held back and one
    // after 60 may pass; a clock set back before the last attempt also holds it.
    if ((retryNotBefore && t < *retryNotBefore) ||
        (lastAttempt && (t < *lastAttempt || lastAttempt->secsTo(t) < minimumInterval))) {
        if (force) {
            setStatus(Status::waiting);
        }
        co_return;
    }
    if (!force && m_lastUpdated && t >= *m_lastUpdated && m_lastUpdated->secsTo(t) < freshness) {
        co_return;
    }
    setRefreshing(true);
    // Recorded before the await, so failed attempts count towards the minimum interval too.
    lastAttempt = t;
    // The store can be destroyed while the fetch is suspended; no member may be used after the
    // await until this pointer is checked.
    QPointer<PublicConfigurationStore> self(this);
    const PublicFetchResult result = co_await loader();
    if (!self) {
        co_return;
    }
    if (!result.value) {
        fail(result.failure);
        co_return;
    }
    const PublicConfiguration& fetched = *result.value;
    if (const auto error = fetched.validate()) {
        fail({error, std::nullopt});
        co_return;
    }
    // With revision 5 held, 4 is refused, 5 passes only if identical, and 6 passes. Changed
    // content therefore needs a higher revision.
    if (fetched.revision < 1 || fetched.revision < m_value.revision ||
        (fetched.revision == m_value.revision && !(fetched == m_value))) {
        fail({PublicConfigurationError::olderRevision, std::nullopt});
        co_return;
    }
    const QDateTime fetchedAt = now();
    // An engaged result is a write error. Writing first means a catalogue that could not be saved
    // is not shown either.
    if (writeCache(fetched, fetchedAt)) {
        fail({PublicConfigurationError::invalidData, std::nullopt});
        co_return;
    }
    if (!(m_value == fetched)) {
        m_value = fetched;
        Q_EMIT valueChanged();
    }
    if (m_lastUpdated != fetchedAt) {
        m_lastUpdated = fetchedAt;
        Q_EMIT lastUpdatedChanged();
    }
    // Success clears the back-off but keeps lastAttempt, so the one-minute interval still applies.
    failures = 0;
    retryNotBefore.reset();
    setStatus(Status::saved);
    setRefreshing(false);
}
