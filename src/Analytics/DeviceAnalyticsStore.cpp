/*
 * Reads and writes the device's analytics state across three places: a barrier and a legacy value
 * in the user defaults, and a JSON file. Reading tries the barrier first, then the file, then the
 * legacy value, so a stored barrier keeps analytics declined whatever the file says. Saving
 * replaces only the file, on a pool thread, and removes the legacy value once the file has been
 * read back equal. The barrier is untouched by a save and goes only through clearDenial(). Bytes
 * that do not decode are set aside before they are replaced.
 */
#include "Analytics/DeviceAnalyticsStore.h"

#include "Platform/LocalFiles.h"
#include "Platform/UserDefaults.h"
#include "Util/DataFolders.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

std::optional<DeviceAnalyticsState> DeviceAnalyticsStore::load() const {
    const std::optional<QByteArray> data = defaults->data(legacyKey);
    if (!data) {
        // A default state has the choice undecided, so isEnabled() is false for it.
        return DeviceAnalyticsState{};
    }
    return DeviceAnalyticsState::decode(*data);
}

QString DeviceAnalyticsFileStore::applicationURL() {
    return QDir(DataFolders::localBase()).filePath(fileName);
}

std::optional<DeviceAnalyticsState> DeviceAnalyticsFileStore::load() const {
    if (const std::optional<QByteArray> barrier = legacy.defaults->data(barrierKey)) {
        // The barrier counts by being there at all. Only one that decodes with the choice declined
        // is returned as it is, with its pending withdrawals; otherwise the answer is a fresh
        // declined state, never the file's.
        const std::optional<DeviceAnalyticsState> state = DeviceAnalyticsState::decode(*barrier);
        if (state && state->choice == DeviceAnalyticsState::Choice::declined) {
            return state;
        }
        DeviceAnalyticsState declined;
        declined.choice = DeviceAnalyticsState::Choice::declined;
        if (!state) {
            // Its withdrawals cannot be read back: a copy keeps them, told once, as the barrier then
            // holds what it stands for.
            const std::optional<QString> copy = legacy.defaults->keepDocumentAside(barrierKey);
            if (keptAside) {
                keptAside(QStringLiteral("%1 in %2").arg(barrierKey, legacy.defaults->location()), copy);
            }
            // Without a copy the unreadable barrier stays in place, since overwriting it would
            // lose the only record of its withdrawals. The caller gets the declined state either
            // way.
            if (copy) {
                saveDenial(declined.encode());
            }
        }
        return declined;
    }
    const QFileInfo info(url);
    // exists() follows links and is false for a link whose target is gone. The second test keeps
    // such a link from passing for a missing file, which would bring the legacy value back.
    if (!info.exists() && !info.isSymLink()) {
        return legacy.load();
    }
    // The size is tested before reading, so a huge file is not loaded, and again on the bytes
    // read, since the file can grow in between. Exactly 1,048,576 bytes still passes.
    if (info.size() > maximumFileBytes) {
        return std::nullopt;
    }
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(url);
    if (!read.data || read.data->size() > maximumFileBytes) {
        return std::nullopt;
    }
    return DeviceAnalyticsState::decode(*read.data);
}

bool DeviceAnalyticsFileStore::saveDenial(const QByteArray& data) const {
    UserDefaults& defaults = *legacy.defaults;
    defaults.setValue(barrierKey, data);
    // The flush comes before the comparison: a value that did not reach storage must not count as
    // a saved denial.
    if (!defaults.synchronize()) {
        return false;
    }
    return defaults.data(barrierKey) == data;
}

bool DeviceAnalyticsFileStore::clearDenial() const {
    UserDefaults& defaults = *legacy.defaults;
    defaults.remove(barrierKey);
    if (!defaults.synchronize()) {
        return false;
    }
    return !defaults.hasStoredValue(barrierKey);
}

DeviceAnalyticsWriter::DeviceAnalyticsWriter(DeviceAnalyticsFileStore store) : store(std::move(store)) {
    // With one thread, saves reach the file in the order they were started, so an older state
    // cannot land on top of a newer one.
    pool.setMaxThreadCount(1);
}

namespace {

struct Written {
    // Starts false, so each early return below reports a failed save.
    bool verified = false;
    // Where a file that was in the way and did not decode is kept now.
    std::optional<QString> keptAside;
    bool keptAsideFailed = false;
};

// Made outside the coroutine: GCC 12 destroys coroutine parameters twice when a lambda in a
// co_await expression copies them.
QFuture<Written> writeOffThread(QThreadPool& pool, const QString& path, const QByteArray& encoded) {
    // Path and bytes are captured by value because the task can outlive this call's arguments.
    return QtConcurrent::run(&pool, [path, encoded] {
        Written written;
        if (!LocalFiles::makeOwnerOnlyFolder(QFileInfo(path).absolutePath())) {
            return written;
        }
        const LocalFiles::ReadResult current =
            LocalFiles::readRegularFile(path, DeviceAnalyticsFileStore::maximumFileBytes);
        // A missing file, one that is not regular, or one that decodes needs no copy. What is left
        // is a regular file that gave no usable state; if it cannot be kept aside, the task ends
        // before the write and the file stays.
        if (!current.missing && !current.notRegular && !(current.data && DeviceAnalyticsState::decode(*current.data))) {
            written.keptAside = LocalFiles::keepAside(path, QStringLiteral("unreadable"));
            if (!written.keptAside) {
                written.keptAsideFailed = true;
                return written;
            }
        }
        if (LocalFiles::writeAtomically(path, encoded, 0600)) {
            return written;
        }
        // Another process may have replaced the file meanwhile.
        const LocalFiles::ReadResult back = LocalFiles::readRegularFile(path);
        // Success means the bytes on disk equal the ones given here, not merely that a file
        // exists.
        written.verified = back.data && *back.data == encoded;
        return written;
    });
}

} // namespace

QCoro::Task<bool> DeviceAnalyticsWriter::save(DeviceAnalyticsState state) {
    QFuture<Written> writing = writeOffThread(pool, store.url, state.encode());
    const Written written = co_await writing;
    // Told before the result is looked at, so a copy that was made is reported even when the write
    // after it failed.
    if ((written.keptAside || written.keptAsideFailed) && store.keptAside) {
        store.keptAside(store.url, written.keptAside);
    }
    // Leaving here keeps the legacy value, so a failed save does not remove the older stored
    // state.
    if (!written.verified) {
        co_return false;
    }
    UserDefaults& defaults = *store.legacy.defaults;
    const QString& legacyKey = DeviceAnalyticsStore::legacyKey;
    if (const std::optional<QByteArray> legacy = defaults.document(legacyKey);
        legacy && !DeviceAnalyticsState::decode(*legacy)) {
        const std::optional<QString> copy = defaults.keepDocumentAside(legacyKey);
        if (store.keptAside) {
            store.keptAside(QStringLiteral("%1 in %2").arg(legacyKey, defaults.location()), copy);
        }
        if (!copy) {
            // Still true, because the file holds the state. The legacy value left behind does no
            // harm to reading, as load() turns to it only when there is no file.
            co_return true;
        }
    }
    defaults.remove(legacyKey);
    co_return true;
}
