#include "Platform/X11/KeychainSecretStore.h"

#include "Platform/UnwaitedPool.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qt6keychain/keychain.h>

namespace {

// Far below the bus's own 25 s: the answer only chooses between two error messages.
constexpr int busDeadlineMs = 2000;

// The bus names under which a keyring that QtKeychain can use answers or can be started.
bool isKeyringName(const QString& name) {
    return name == QLatin1String("org.freedesktop.secrets") || name == QLatin1String("org.kde.kwalletd5") ||
           name == QLatin1String("org.kde.kwalletd6");
}

// Blocks the calling thread for at most two deadlines.
bool askBus(const QString& connectionName) {
    const QDBusConnection bus =
        connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
    if (!bus.isConnected()) {
        return false;
    }
    const auto names = [&bus](const QString& method) -> std::optional<QStringList> {
        const QDBusMessage reply =
            bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"), method),
                     QDBus::Block, busDeadlineMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            return std::nullopt;
        }
        return reply.arguments().constFirst().toStringList();
    };
    for (const auto& method : {QStringLiteral("ListNames"), QStringLiteral("ListActivatableNames")}) {
        const std::optional<QStringList> found = names(method);
        if (!found || std::any_of(found->cbegin(), found->cend(), isKeyringName)) {
            return true;
        }
    }
    return false;
}

QCoro::Task<std::optional<SecretStoreError>> errorOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        co_return std::nullopt;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        co_return SecretStoreError::accessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        co_return SecretStoreError::unavailable;
    case QKeychain::EntryNotFound:
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // libsecret reports a missing bus or keyring daemon as a plain D-Bus failure.
    co_return co_await KeychainSecretStore::keyringOnBus() ? SecretStoreError::failed : SecretStoreError::unavailable;
}

// Deleted from the event loop: the coroutine may resume inside the job's own signal.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
template <typename Job> using JobPointer = std::unique_ptr<Job, LaterDeleter>;

template <typename Job> JobPointer<Job> makeJob(const QString& service, const QString& account) {
    JobPointer<Job> job(new Job(service));
    job->setKey(account);
    job->setInsecureFallback(false);
    job->setAutoDelete(false);
    return job;
}

QCoro::Task<void> run(QKeychain::Job* job) {
    // Started from the event loop, so a job that fails at once cannot finish before it is awaited.
    QTimer::singleShot(0, job, &QKeychain::Job::start);
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Made outside the coroutine: GCC 12 destroys coroutine parameters twice when a lambda in a
// co_await expression copies them.
QFuture<bool> askBusOffThread(const QString& connectionName) {
    // A wedged bus holds the call for its whole timeout; quit must not wait for that.
    return QtConcurrent::run(&UnwaitedPool::named(QStringLiteral("Keyring bus")),
                             [connectionName] { return askBus(connectionName); });
}

} // namespace

QCoro::Task<bool> KeychainSecretStore::keyringOnBus(QString connectionName) {
    co_return co_await askBusOffThread(connectionName);
}

QCoro::Task<SecretReadResult> KeychainSecretStore::read(QString service, QString account) {
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return SecretReadResult{};
    }
    const auto error = co_await errorOf(job->error());
    if (error == SecretStoreError::unavailable) {
        co_return SecretReadResult{};
    }
    co_return SecretReadResult{error ? QString() : job->textData(), error};
}

QCoro::Task<std::optional<SecretStoreError>> KeychainSecretStore::write(QString service, QString account,
                                                                        QString secret) {
    const auto job = makeJob<QKeychain::WritePasswordJob>(service, account);
    job->setTextData(secret);
    co_await run(job.get());
    co_return co_await errorOf(job->error());
}

QCoro::Task<std::optional<SecretStoreError>> KeychainSecretStore::remove(QString service, QString account) {
    const auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    const auto error = co_await errorOf(job->error());
    co_return error == SecretStoreError::unavailable ? std::nullopt : error;
}
