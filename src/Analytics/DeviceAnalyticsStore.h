#pragma once

#include "Analytics/DeviceAnalyticsState.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>

class UserDefaults;

// Told that a stored state that does not decode was set aside before anything replaced it: where
// it is kept now, or none when it could not be (a file is then not replaced).
using StateKeptAside = std::function<void(const QString& what, const std::optional<QString>& copy)>;

// The state as earlier versions kept it in the user defaults; read only.
class DeviceAnalyticsStore {
public:
    static inline const QString legacyKey = QStringLiteral("quillfen.device-analytics.v1");

    explicit DeviceAnalyticsStore(UserDefaults& defaults) : defaults(&defaults) {}

    // The empty state when nothing is stored; none when what is stored does not decode.
    std::optional<DeviceAnalyticsState> load() const;

    UserDefaults* defaults;
};

// The state file, the withdrawal barrier beside the legacy value, and the order they are read in.
class DeviceAnalyticsFileStore {
public:
    static inline const QString barrierKey = QStringLiteral("quillfen.device-analytics.withdrawal-barrier.v1");
    static inline const QString fileName = QStringLiteral("device-analytics.json");
    // Far above 200 queued events; a larger file is not ours to read.
    static constexpr qint64 maximumFileBytes = 1'048'576;

    DeviceAnalyticsFileStore(QString url, DeviceAnalyticsStore legacy, StateKeptAside keptAside = {})
        : url(std::move(url)), legacy(legacy), keptAside(std::move(keptAside)) {}

    // device-analytics.json in the data folder.
    static QString applicationURL();

    // The barrier's declined state when it exists, else the file, else the legacy value; none when
    // the state that counts cannot be read. A barrier that does not decode is copied aside, told, and
    // replaced by the fresh declined state it stands for.
    std::optional<DeviceAnalyticsState> load() const;
    // True when the barrier is stored, flushed and reads back equal.
    bool saveDenial(const QByteArray& data) const;
    // True when the barrier is gone.
    bool clearDenial() const;

    QString url;
    DeviceAnalyticsStore legacy;
    StateKeptAside keptAside;
};

// The only writer of the state file. Writes run one at a time on a thread of their own.
class DeviceAnalyticsWriter {
public:
    explicit DeviceAnalyticsWriter(DeviceAnalyticsFileStore store);

    // True when the file now holds exactly the state's encoding; then the legacy value is removed.
    // A file or legacy value there that does not decode may hold a deletion request not yet sent:
    // it is kept aside first (told through the store's keptAside), and where it cannot be, it stays.
    QCoro::Task<bool> save(DeviceAnalyticsState state);
    // Blocks until the writes already started have ended.
    void finish() { pool.waitForDone(); }

private:
    DeviceAnalyticsFileStore store;
    QThreadPool pool;
};
