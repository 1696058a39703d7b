/*
 * Sends one POST through the capped reader and sorts the result into a status, a body or a
 * transport failure. The checks after the exchange run in a fixed order: cancel, time-out, no
 * status, error status, oversized body, broken transfer, and only then a complete answer. The
 * order matters because a result can carry a status together with an error.
 */
#include "AI/AIHttpSession.h"

#include "AI/AIRequestCancellation.h"
#include "Util/CappedHttp.h"

#include <QNetworkReply>
#include <algorithm>

namespace {

ChatTransportError transportError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::TimeoutError:
        return ChatTransportError::timedOut;
    // A host that closes the connection counts as offline, like a lost network; a refused
    // connection or an unknown host takes the default.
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

// Made outside the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QCoro::Task<CappedHttp::Result> exchange(CappedHttp::Network* network, const QNetworkRequest& request,
                                         const QByteArray& body, std::chrono::milliseconds idle,
                                         std::chrono::milliseconds whole, const CappedHttp::Stop* stop) {
    return CappedHttp::send(network, request, "POST", body, AIHttpSession::maximumResponseBytes, idle, whole, stop);
}

} // namespace

AIHttpSession::AIHttpSession(QObject* parent) : QObject(parent), network(CappedHttp::makeNetwork(this)) {}

AIHttpSession::~AIHttpSession() = default;

QCoro::Task<AIHttpResponse> AIHttpSession::post(QNetworkRequest request, QByteArray body,
                                                std::chrono::milliseconds requestIdleTimeout,
                                                QPointer<AIRequestCancellation> cancellation,
                                                std::optional<std::chrono::milliseconds> requestDeadline) {
    // The shorter limit wins: with the usual 900 seconds and a deadline of 30 the exchange gets
    // 30, and without a deadline it gets 900.
    const std::chrono::milliseconds whole = std::min(resourceTimeout, requestDeadline.value_or(resourceTimeout));
    QCoro::Task<CappedHttp::Result> sending =
        exchange(network, request, body, idleTimeout.value_or(requestIdleTimeout), whole, cancellation.data());
    const CappedHttp::Result result = co_await std::move(sending);
    if (result.cancelled) {
        co_return AIHttpResponse{{}, {}, false, ChatTransportError::cancelled};
    }
    // Comes before the status, so a 200 whose body stalls is still a time-out.
    if (result.error == QNetworkReply::TimeoutError) {
        co_return AIHttpResponse{{}, {}, false, ChatTransportError::timedOut};
    }
    if (!result.status) {
        co_return AIHttpResponse{{}, {}, false, transportError(result.error)};
    }
    // An error answer is judged by its status alone.
    if (*result.status < 200 || *result.status > 299) {
        // The failure stays empty so that the chat client can judge the status, for example 429 as
        // rate limited.
        co_return AIHttpResponse{result.status, {}, false, std::nullopt};
    }
    // Comes before the error test, so an oversized answer is reported as such even if the transfer
    // also ended in an error.
    if (result.tooLarge) {
        co_return AIHttpResponse{result.status, {}, true, std::nullopt};
    }
    // A 2xx answer cut off in the middle is a transport failure, not a short body.
    if (result.error != QNetworkReply::NoError) {
        // Status and failure are both set here, so a caller must look at the failure first.
        co_return AIHttpResponse{result.status, {}, false, transportError(result.error)};
    }
    co_return AIHttpResponse{result.status, result.body, false, std::nullopt};
}
