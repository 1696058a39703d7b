#pragma once

#include "AI/AIChatFailure.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

class AIRequestCancellation;
namespace CappedHttp {
class Network;
}

// What came back for one request.
struct AIHttpResponse {
    // Absent when no HTTP answer arrived.
    std::optional<int> status;
    // Read only for a 2xx answer.
    QByteArray body;
    // The body passed the cap and was cut while reading.
    bool bodyTooLarge = false;
    std::optional<ChatTransportError> failure;
};

// The HTTP session of one conversation window or connection test, over the capped reader: no
// cookies kept, no cache, redirects never followed, an idle time-out per request and a cap on the
// whole exchange, the response body capped while it is read. A time-out and a cancel are told apart.
class AIHttpSession : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumResponseBytes = 4'194'304;

    explicit AIHttpSession(QObject* parent = nullptr);
    ~AIHttpSession() override;

    // The cap on one whole exchange, however busy it stays.
    std::chrono::milliseconds resourceTimeout{900'000};
    // When set, replaces every request's own idle time-out.
    std::optional<std::chrono::milliseconds> idleTimeout;

    // `requestDeadline`, when set, ends this exchange by then if the session's cap would not.
    QCoro::Task<AIHttpResponse> post(QNetworkRequest request, QByteArray body,
                                     std::chrono::milliseconds requestIdleTimeout,
                                     QPointer<AIRequestCancellation> cancellation,
                                     std::optional<std::chrono::milliseconds> requestDeadline = std::nullopt);

private:
    CappedHttp::Network* network;
};
