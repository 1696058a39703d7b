/*
 * Checks a signed release feed and downloads the archive of a newer release. start() sets a
 * repeating timer going; its ticks and checkForUpdates() both lead to run(), a coroutine that
 * fetches the feed and its signature, verifies, parses, picks the newest item and hands it to
 * ArchiveDownload. The driver may be destroyed while run() waits, so run() tests a weak pointer
 * after each wait. The shared ending flag, set at quit or on destruction, cancels a download under
 * way. Errors pass through finish, which clears the checking state and then reports through
 * abort().
 */
#include "Updates/FeedUpdateDriver.h"

#include "Platform/UserDefaults.h"
#include "Updates/ArchiveDownload.h"
#include "Util/CappedHttp.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <sodium.h>

namespace {

constexpr std::chrono::seconds idleTimeout(30);

// The archive's own file name, without any folder part a hostile feed might slip in; the feed's
// texts are made safe for a file name before use.
QString archiveName(const UpdateFeedItem& item) {
    QString name = QFileInfo(item.archiveURL.path()).fileName();
    name.remove(QLatin1Char('/'));
    // An address ending in a slash has no file name; version 2.1 then gives
    // "Quillfen-2.1.archive".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        name = QStringLiteral("Quillfen-%1.archive").arg(item.displayVersion);
    }
    return ArchiveDownload::safeFileName(name);
}

// Requests and futures are made outside the coroutine: GCC 12 destroys temporaries and lambda
// captures inside a co_await expression twice.
QCoro::Task<CappedHttp::Result> fetch(CappedHttp::Network* network, const QUrl& url, qint64 cap,
                                      std::chrono::milliseconds deadline) {
    return CappedHttp::send(network, QNetworkRequest(url), "GET", {}, cap, idleTimeout, deadline);
}

UpdaterError transferError(const CappedHttp::Result& result) {
    if (result.error != QNetworkReply::NoError) {
        return {UpdaterError::transfer, result.error};
    }
    // Without a network error the answer itself was not acceptable, so there is no underlying
    // error to pass on.
    return {UpdaterError::feedRefused, std::nullopt};
}

} // namespace

// The key is decoded from this->configuration because the parameter of that name has already been
// moved from; the member must therefore be declared ahead of publicKey. Its length is checked in
// start().
FeedUpdateDriver::FeedUpdateDriver(DirectUpdateConfiguration configuration, QString installedVersion,
                                   UserDefaults* defaults, Interface interface, QString downloadFolder, QObject* parent)
    : QObject(parent), configuration(std::move(configuration)),
      publicKey(QByteArray::fromBase64(this->configuration.publicKey.toLatin1())),
      installedVersion(std::move(installedVersion)), defaults(defaults), interface(std::move(interface)),
      downloadFolder(std::move(downloadFolder)), network(CappedHttp::makeNetwork(this)) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [flag = ending] { *flag = true; });
    }
    automaticTimer.setSingleShot(false);
    connect(&automaticTimer, &QTimer::timeout, this, [this] {
        // The timer runs whatever the setting says, and the setting is read at each tick, so
        // switching it on takes effect at the next tick without a restart.
        if (canCheckForUpdates() && automaticChecks()) {
            run(false);
        }
    });
}

FeedUpdateDriver::~FeedUpdateDriver() {
    *ending = true;
}

bool FeedUpdateDriver::automaticChecks() const {
    return defaults && defaults->value(automaticChecksKey).toBool();
}

void FeedUpdateDriver::setAutomaticChecks(bool on) {
    // Without defaults the setting reads as false and a change is dropped. An unchanged value is
    // neither written nor announced.
    if (defaults && automaticChecks() != on) {
        defaults->setValue(automaticChecksKey, on);
        notifyLater();
    }
}

bool FeedUpdateDriver::automaticDownloads() const {
    return defaults && defaults->value(automaticDownloadsKey).toBool();
}

void FeedUpdateDriver::setAutomaticDownloads(bool on) {
    if (defaults && automaticDownloads() != on) {
        defaults->setValue(automaticDownloadsKey, on);
        notifyLater();
    }
}

std::optional<UpdaterError> FeedUpdateDriver::start() {
    // sodium_init() returns 1 when the library is already set up, so only a negative value is a
    // failure. After a configuration error the timer is not started.
    if (sodium_init() < 0 || publicKey.size() != UpdateFeed::publicKeyBytes) {
        return UpdaterError{UpdaterError::configuration, std::nullopt};
    }
    started = true;
    automaticTimer.start(automaticInterval);
    notifyLater();
    return std::nullopt;
}

void FeedUpdateDriver::checkForUpdates() {
    if (canCheckForUpdates()) {
        run(true);
    }
}

void FeedUpdateDriver::notifyLater() {
    QPointer<FeedUpdateDriver> weak(this);
    // Waits for the next turn of the event loop, so the listener never runs inside a setter or
    // halfway through run(). It reads the state as it is by then.
    QTimer::singleShot(0, this, [weak] {
        if (weak && weak->stateDidChange) {
            weak->stateDidChange();
        }
    });
}

void FeedUpdateDriver::setChecking(bool on) {
    if (checking != on) {
        checking = on;
        notifyLater();
    }
}

// The aborted callback hears of each error, background checks included. upToDate and failed answer
// only a check the user asked for, and a declined offer opens neither.
void FeedUpdateDriver::abort(const UpdaterError& error, bool userInitiated) {
    if (aborted) {
        aborted(error);
    }
    if (error.code == UpdaterError::noUpdate) {
        if (userInitiated && interface.upToDate) {
            interface.upToDate(installedVersion);
        }
    } else if (userInitiated && error.code != UpdaterError::declined && interface.failed) {
        interface.failed(error);
    }
}

// A QCoro task starts at once and carries on when its handle is dropped, so the timer and
// checkForUpdates() can ignore the result. Checking is set before the first wait.
QCoro::Task<std::optional<UpdaterError>> FeedUpdateDriver::run(bool userInitiated) {
    setChecking(true);
    QPointer<FeedUpdateDriver> self(this);
    // Hands the error back so that callers can co_return it. Checking is cleared before abort()
    // runs the callbacks.
    const auto finish = [self, userInitiated](std::optional<UpdaterError> error) {
        if (self) {
            self->setChecking(false);
            if (error) {
                self->abort(*error, userInitiated);
            }
        }
        return error;
    };
    QCoro::Task<CappedHttp::Result> feedFetch = fetch(network, configuration.feedURL, maximumFeedBytes, feedDeadline);
    const CappedHttp::Result feed = co_await std::move(feedFetch);
    // After this wait the members may be gone, so nothing of the driver may be touched before this
    // test.
    if (!self) {
        co_return std::nullopt;
    }
    if (!feed.ok()) {
        co_return finish(transferError(feed));
    }
    QCoro::Task<CappedHttp::Result> signatureFetch =
        fetch(network, UpdateFeed::signatureURL(configuration.feedURL), 1024, feedDeadline);
    const CappedHttp::Result signature = co_await std::move(signatureFetch);
    if (!self) {
        co_return std::nullopt;
    }
    if (!signature.ok()) {
        co_return finish(transferError(signature));
    }
    // Nothing of the feed is read before its signature holds.
    const auto feedSignature =
        QByteArray::fromBase64Encoding(signature.body.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // The body was trimmed above because strict decoding would reject a trailing newline. Text
    // that is not base64 ends here as well, as a bad signature.
    if (!feedSignature || !UpdateFeed::verify(feed.body, *feedSignature, publicKey)) {
        co_return finish(UpdaterError{UpdaterError::feedSignatureInvalid, std::nullopt});
    }
    // Releases with an insecure address are collected apart; they only decide which error is given
    // and are never downloaded.
    QList<UpdateFeedItem> insecure;
    const auto items = UpdateFeed::parse(feed.body, &insecure);
    if (!items) {
        co_return finish(UpdaterError{UpdaterError::feedUnreadable, std::nullopt});
    }
    const auto item = UpdateFeed::newest(*items, installedVersion);
    if (!item) {
        // A newer release that cannot be fetched safely is no reason to say there is none.
        const bool unusable = UpdateFeed::newest(insecure, installedVersion).has_value();
        co_return finish(
            UpdaterError{unusable ? UpdaterError::archiveAddressInsecure : UpdaterError::noUpdate, std::nullopt});
    }
    // A background check with automatic downloads on skips the question. With them off it still
    // calls offer, and without an offer callback the release counts as declined.
    const bool download =
        (!userInitiated && automaticDownloads()) || (interface.offer && interface.offer(*item, installedVersion));
    // offer runs code from outside, during which the driver may have been destroyed.
    if (!self) {
        co_return std::nullopt;
    }
    if (!download) {
        co_return finish(UpdaterError{UpdaterError::declined, std::nullopt});
    }
    // The request carries copies of all it needs, so the worker never reaches into the driver.
    ArchiveDownload::Request request{item->archiveURL, item->length,       item->signature, publicKey,
                                     downloadFolder,   archiveName(*item), idleTimeout,     archiveDeadline};
    QFuture<ArchiveDownload::Result> downloading = ArchiveDownload::start(std::move(request), ending);
    const ArchiveDownload::Result saved = co_await downloading;
    if (!self) {
        co_return std::nullopt;
    }
    if (saved.error) {
        co_return finish(*saved.error);
    }
    // Ends the checking state before downloaded is called; with no error, abort() is not reached.
    finish(std::nullopt);
    if (interface.downloaded) {
        interface.downloaded(saved.path);
    }
    co_return std::nullopt;
}

QString FeedUpdateDriver::classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timeout");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("offline");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("tls");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("cancelled");
    // Takes in whatever is not listed above, such as HostNotFoundError or ConnectionRefusedError.
    default:
        return QStringLiteral("connection");
    }
}

std::optional<QString> FeedUpdateDriver::diagnosticCode(const UpdaterError& error) {
    const int code = error.code;
    // These codes give no diagnostic at all. The test must stay ahead of the range 4000 to 4012
    // below, which would otherwise turn 4007 into "storage".
    if (code == 4008 || code == 4007 || code == 1001) {
        return std::nullopt;
    }
    if (code >= 1 && code <= 7) {
        return QStringLiteral("configuration");
    }
    if (code == 1000 || code == 1002 || code == 3000) {
        return QStringLiteral("invalid_response");
    }
    if (code == 3001 || code == 3002) {
        return QStringLiteral("invalid_token");
    }
    if (code == 2000 || (code >= 4000 && code <= 4012)) {
        return QStringLiteral("storage");
    }
    // Code 5000 arrives here: with TimeoutError under it the result is "timeout", with no
    // underlying error "failed".
    return error.underlying ? classify(*error.underlying) : QStringLiteral("failed");
}
