#include "Util/CappedHttp.h"

#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>
#include <memory>

namespace {

class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// What the network thread may read ahead of the reader: past the cap no more than this arrives
// before the transfer is stopped.
constexpr qint64 readAhead = 256 * 1024;

QCoro::Task<CappedHttp::Result> exchange(QNetworkAccessManager* network, QNetworkRequest request, QByteArray verb,
                                         QByteArray body, qint64 cap, std::chrono::milliseconds idleTimeout,
                                         std::chrono::milliseconds deadline, CappedHttp::Sink sink,
                                         const CappedHttp::Stop* stop) {
    using CappedHttp::Result;
    if (stop && stop->isRequested()) {
        Result cancelled;
        cancelled.cancelled = true;
        cancelled.error = QNetworkReply::OperationCanceledError;
        co_return cancelled;
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(idleTimeout.count()));
    // A GET goes without a body device, so the reply starts at once and the read limit below reaches
    // the network thread before the first byte of the answer does.
    QBuffer* upload = nullptr;
    if (!body.isEmpty() || verb != "GET") {
        upload = new QBuffer();
        upload->setData(body);
        upload->open(QIODevice::ReadOnly);
    }
    std::unique_ptr<QNetworkReply, LaterDeleter> owned(network->sendCustomRequest(request, verb, upload));
    QNetworkReply* reply = owned.get();
    if (upload) {
        // The reply reads the body until it is gone, so the body goes with it.
        upload->setParent(reply);
    }
    // Unlimited, the network thread reads a chunked or unannounced body as fast as it comes, without
    // turning to the abort meanwhile. A limit set before the reply has started (as one with a body
    // starts later) never reaches that thread, so it is set again once the start has been handled.
    reply->setReadBufferSize(readAhead);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(readAhead); }, Qt::QueuedConnection);
    auto result = std::make_shared<Result>();
    auto timedOut = std::make_shared<bool>(false);
    if (stop) {
        QObject::connect(stop, &CappedHttp::Stop::stopRequested, reply, [reply, result] {
            if (!reply->isFinished()) {
                result->cancelled = true;
                reply->abort();
            }
        });
    }
    // Counted after decompression, so a small compressed body cannot grow past the cap.
    const auto take = [reply, result, cap, sink](const QByteArray& piece) {
        if (result->tooLarge || result->sinkFailed || piece.isEmpty()) {
            return;
        }
        result->received += piece.size();
        // Stopped here, not when the event loop comes round: meanwhile the network thread reads on.
        if (result->received > cap) {
            result->tooLarge = true;
            result->body.clear();
            reply->abort();
        } else if (!sink) {
            result->body += piece;
        } else if (!sink(piece)) {
            result->sinkFailed = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, take] { take(reply->readAll()); });
    // The idle time-out alone lets a server that sends a byte now and then hold the transfer for ever.
    QTimer::singleShot(deadline, reply, [reply, timedOut] {
        if (!reply->isFinished()) {
            *timedOut = true;
            reply->abort();
        }
    });
    if (!reply->isFinished()) {
        co_await qCoro(reply, &QNetworkReply::finished);
    }
    // An aborted reply is closed and holds nothing more.
    if (reply->isOpen()) {
        take(reply->readAll());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result->status = status.toInt();
    }
    result->retryAfter = reply->rawHeader("Retry-After");
    // An HTTP error status is told by the status; a broken transfer by the error.
    const QNetworkReply::NetworkError error = reply->error();
    const bool success = result->status && *result->status >= 200 && *result->status <= 299;
    if (result->cancelled) {
        result->error = QNetworkReply::OperationCanceledError;
    } else if (*timedOut ||
               (error == QNetworkReply::OperationCanceledError && !result->tooLarge && !result->sinkFailed)) {
        // Nothing else here aborts, so a cancel not asked for is Qt's own idle time-out.
        result->error = QNetworkReply::TimeoutError;
    } else if (!result->tooLarge && !result->sinkFailed &&
               (!result->status || success || error < QNetworkReply::ContentAccessDenied)) {
        result->error = error;
    }
    co_return *result;
}

} // namespace

namespace CappedHttp {

QNetworkAccessManager* makeNetwork(QObject* parent) {
    auto* network = new QNetworkAccessManager(parent);
    network->setCookieJar(new NoCookies(network));
    network->setCache(nullptr);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return network;
}

bool allowedScheme(const QUrl& url) {
    if (url.scheme() == QLatin1StringView("https")) {
        return true;
    }
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1StringView("http") &&
           (host.isLoopback() || url.host() == QLatin1StringView("localhost"));
}

QCoro::Task<Result> send(QNetworkAccessManager* network, QNetworkRequest request, QByteArray verb, QByteArray body,
                         qint64 cap, std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline,
                         const Stop* stop) {
    return exchange(network, std::move(request), std::move(verb), std::move(body), cap, idleTimeout, deadline, {},
                    stop);
}

QCoro::Task<Result> receive(QNetworkAccessManager* network, QNetworkRequest request, qint64 cap,
                            std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline, Sink sink,
                            const Stop* stop) {
    return exchange(network, std::move(request), "GET", {}, cap, idleTimeout, deadline, std::move(sink), stop);
}

} // namespace CappedHttp
