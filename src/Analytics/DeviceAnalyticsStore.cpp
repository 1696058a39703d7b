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
        return DeviceAnalyticsState{};
    }
    return DeviceAnalyticsState::decode(*data);
}

QString DeviceAnalyticsFileStore::applicationURL() {
    return QDir(DataFolders::localBase()).filePath(fileName);
}

std::optional<DeviceAnalyticsState> DeviceAnalyticsFileStore::load() const {
    if (const std::optional<QByteArray> barrier = legacy.defaults->data(barrierKey)) {
        if (auto state = DeviceAnalyticsState::decode(*barrier);
            state && state->choice == DeviceAnalyticsState::Choice::declined) {
            return state;
        }
        DeviceAnalyticsState declined;
        declined.choice = DeviceAnalyticsState::Choice::declined;
        return declined;
    }
    const QFileInfo info(url);
    if (!info.exists() && !info.isSymLink()) {
        return legacy.load();
    }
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
    pool.setMaxThreadCount(1);
}

namespace {

// Made outside the coroutine: GCC 12 destroys coroutine parameters twice when a lambda in a
// co_await expression copies them.
QFuture<bool> writeOffThread(QThreadPool& pool, const QString& path, const QByteArray& encoded) {
    return QtConcurrent::run(&pool, [path, encoded] {
        if (!LocalFiles::makeOwnerOnlyFolder(QFileInfo(path).absolutePath())) {
            return false;
        }
        if (LocalFiles::writeAtomically(path, encoded, 0600)) {
            return false;
        }
        // Another process may have replaced the file meanwhile.
        const LocalFiles::ReadResult back = LocalFiles::readRegularFile(path);
        return back.data && *back.data == encoded;
    });
}

} // namespace

QCoro::Task<bool> DeviceAnalyticsWriter::save(DeviceAnalyticsState state) {
    QFuture<bool> writing = writeOffThread(pool, store.url, state.encode());
    const bool written = co_await writing;
    if (written) {
        store.legacy.defaults->remove(DeviceAnalyticsStore::legacyKey);
    }
    co_return written;
}
