#pragma once

#include "Updates/DirectUpdateDriving.h"
#include "Updates/UpdateFeed.h"
#include "Updates/UpdateSettings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace CappedHttp {
class Network;
}
class UserDefaults;

// The program's own updater. A check reads the feed and its detached signature and verifies it
// before anything in it is used; an offered archive is fetched up to its announced length into the
// download folder, verified there and only then given its name and shown to the user. Nothing
// fetched is ever run.
class FeedUpdateDriver : public QObject, public DirectUpdateDriving {
    Q_OBJECT
public:
    static constexpr qint64 maximumFeedBytes = 1'048'576;
    static inline const QString automaticChecksKey = QStringLiteral("UpdateAutomaticallyCheck");
    static inline const QString automaticDownloadsKey = QStringLiteral("UpdateAutomaticallyDownload");

    // The dialogs of a check; a check the program started itself shows only an offered update.
    struct Interface {
        std::function<void(const QString& installed)> upToDate;
        // True to download.
        std::function<bool(const UpdateFeedItem& item, const QString& installed)> offer;
        std::function<void(const QString& savedPath)> downloaded;
        std::function<void(const UpdaterError& error)> failed;
    };

    FeedUpdateDriver(DirectUpdateConfiguration configuration, QString installedVersion, UserDefaults* defaults,
                     Interface interface, QString downloadFolder, QObject* parent = nullptr);
    ~FeedUpdateDriver() override;

    bool canCheckForUpdates() const override { return started && !checking; }
    bool automaticChecks() const override;
    void setAutomaticChecks(bool on) override;
    bool automaticDownloads() const override;
    void setAutomaticDownloads(bool on) override;
    std::optional<UpdaterError> start() override;
    void checkForUpdates() override;

    // Every aborted run; the program records its diagnostic.
    std::function<void(const UpdaterError& error)> aborted;

    // The diagnostic code of an aborted run; none when nothing is recorded.
    static std::optional<QString> diagnosticCode(const UpdaterError& error);
    // The code of a network failure.
    static QString classify(QNetworkReply::NetworkError error);

    // How often a started updater with automatic checks looks at the feed.
    std::chrono::milliseconds automaticInterval{std::chrono::hours(24)};
    // However slowly a server answers, a check gives up on the feed, or on its signature, by then,
    // and on an archive by the second.
    std::chrono::milliseconds feedDeadline{std::chrono::minutes(1)};
    std::chrono::milliseconds archiveDeadline{std::chrono::minutes(30)};

    // The run of one check; public so tests can await it.
    QCoro::Task<std::optional<UpdaterError>> run(bool userInitiated);

private:
    void setChecking(bool on);
    void notifyLater();
    void abort(const UpdaterError& error, bool userInitiated);

    DirectUpdateConfiguration configuration;
    QByteArray publicKey;
    QString installedVersion;
    UserDefaults* defaults;
    Interface interface;
    QString downloadFolder;
    CappedHttp::Network* network;
    QTimer automaticTimer;
    // Ends a download running on its own thread once the driver or the program goes.
    std::shared_ptr<std::atomic_bool> ending = std::make_shared<std::atomic_bool>(false);
    bool started = false;
    bool checking = false;
};
