#include "KeychainSecretStore.h"

#include <QCoro/QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

// The bus names under which a keyring that QtKeychain can use answers or can be started.
bool keyringOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* interface = bus.isConnected() ? bus.interface() : nullptr;
    if (!interface) {
        return false;
    }
    const QStringList names{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd5"),
                            QStringLiteral("org.kde.kwalletd6")};
    const QStringList activatable = interface->activatableServiceNames().value();
    for (const QString& name : names) {
        if (interface->isServiceRegistered(name).value() || activatable.contains(name)) {
            return true;
        }
    }
    return false;
}

std::optional<SecretStoreError> errorOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return std::nullopt;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStoreError::accessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStoreError::unavailable;
    case QKeychain::EntryNotFound:
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    // libsecret reports a missing bus or keyring daemon as a plain D-Bus failure.
    return keyringOnBus() ? SecretStoreError::failed : SecretStoreError::unavailable;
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

} // namespace

QCoro::Task<SecretReadResult> KeychainSecretStore::read(QString service, QString account) {
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return SecretReadResult{};
    }
    const auto error = errorOf(job->error());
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
    co_return errorOf(job->error());
}

QCoro::Task<std::optional<SecretStoreError>> KeychainSecretStore::remove(QString service, QString account) {
    const auto job = makeJob<QKeychain::DeletePasswordJob>(service, account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    const auto error = errorOf(job->error());
    co_return error == SecretStoreError::unavailable ? std::nullopt : error;
}
