#include "AI/AIHttpSession.h"

#include "AI/AIRequestCancellation.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <memory>

namespace {

// Cookies from a model service are never kept, so nothing of one request rides on the next.
class ForgetfulCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

struct Exchange {
    AIHttpResponse response;
    bool timedOut = false;
    bool cancelled = false;
    // Nothing more is read once the answer is decided.
    bool stopped = false;
    qint64 received = 0;
};

ChatTransportError transportError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError:
        return ChatTransportError::timedOut;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::RemoteHostClosedError:
        return ChatTransportError::offline;
    case QNetworkReply::SslHandshakeFailedError:
        return ChatTransportError::tls;
    case QNetworkReply::OperationCanceledError:
        return ChatTransportError::cancelled;
    default:
        return ChatTransportError::connection;
    }
}

// The reply is deleted from the event loop: the coroutine may resume inside its own signal.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

AIHttpSession::AIHttpSession(QObject* parent) : QObject(parent), network(new QNetworkAccessManager(this)) {
    network->setCookieJar(new ForgetfulCookieJar(network));
    network->setCache(nullptr);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

AIHttpSession::~AIHttpSession() = default;

QCoro::Task<AIHttpResponse> AIHttpSession::post(QNetworkRequest request, QByteArray body,
                                                std::chrono::milliseconds requestIdleTimeout,
                                                QPointer<AIRequestCancellation> cancellation) {
    if (cancellation && cancellation->isCancelled()) {
        co_return AIHttpResponse{{}, {}, false, ChatTransportError::cancelled};
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, LaterDeleter> owned(network->post(request, body));
    QNetworkReply* reply = owned.get();
    const auto state = std::make_shared<Exchange>();
    // Aborting from inside a reply's own signal would finish it re-entrantly.
    const auto stop = [reply, state] {
        state->stopped = true;
        QTimer::singleShot(0, reply, [reply] {
            if (!reply->isFinished()) {
                reply->abort();
            }
        });
    };

    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->setInterval(idleTimeout.value_or(requestIdleTimeout));
    QObject::connect(idle, &QTimer::timeout, reply, [state, stop] {
        state->timedOut = true;
        stop();
    });
    auto* total = new QTimer(reply);
    total->setSingleShot(true);
    total->setInterval(resourceTimeout);
    QObject::connect(total, &QTimer::timeout, reply, [state, stop] {
        state->timedOut = true;
        stop();
    });
    const auto activity = [idle, state] {
        if (!state->stopped) {
            idle->start();
        }
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, activity);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, activity);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, state, stop] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299) && !state->stopped) {
            // An error answer is judged by its status alone; its body is not read. Qt flags most
            // error statuses itself and finishes on its own; aborting then would report twice.
            state->response.status = status.toInt();
            state->stopped = true;
            if (reply->error() == QNetworkReply::NoError) {
                stop();
            }
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, stop, activity] {
        activity();
        if (state->stopped) {
            state->received += reply->skip(reply->bytesAvailable());
            if (state->received > maximumResponseBytes) {
                stop();
            }
            return;
        }
        // Counted after Qt's own decompression: a small compressed body can grow past the cap.
        const QByteArray chunk = reply->readAll();
        state->received += chunk.size();
        if (state->received > maximumResponseBytes) {
            state->response.bodyTooLarge = true;
            state->response.body.clear();
            stop();
            return;
        }
        state->response.body += chunk;
    });
    if (cancellation) {
        QObject::connect(cancellation, &AIRequestCancellation::cancelRequested, reply, [state, stop] {
            state->cancelled = true;
            stop();
        });
    }
    idle->start();
    total->start();

    if (!reply->isFinished()) {
        co_await qCoro(reply, &QNetworkReply::finished);
    }
    idle->stop();
    total->stop();
    AIHttpResponse response = state->response;
    if (state->cancelled) {
        co_return AIHttpResponse{{}, {}, false, ChatTransportError::cancelled};
    }
    if (state->timedOut) {
        co_return AIHttpResponse{{}, {}, false, ChatTransportError::timedOut};
    }
    if (!response.status) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            response.status = status.toInt();
        }
    }
    if (response.bodyTooLarge || (response.status && state->stopped)) {
        co_return response;
    }
    if (!response.status) {
        response.failure = transportError(reply->error());
        co_return response;
    }
    if (!state->stopped) {
        const QByteArray rest = reply->readAll();
        if (state->received + rest.size() > maximumResponseBytes) {
            response.bodyTooLarge = true;
            response.body.clear();
        } else {
            response.body += rest;
        }
    }
    // A 2xx answer cut off in the middle is a transport failure, not a short body.
    if (reply->error() != QNetworkReply::NoError && response.status && *response.status >= 200 &&
        *response.status <= 299 && !response.bodyTooLarge) {
        response.failure = transportError(reply->error());
    }
    co_return response;
}
