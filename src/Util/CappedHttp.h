#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// One HTTP exchange with the body capped while it is read, redirects never followed, an idle
// time-out and an overall deadline. Error answers keep their (capped) body, since services explain
// themselves there.
namespace CappedHttp {

// However slowly a server keeps a transfer alive, it ends by then.
inline constexpr std::chrono::milliseconds defaultDeadline = std::chrono::minutes(2);

struct Result {
    // Absent when no HTTP answer arrived.
    std::optional<int> status;
    QByteArray body;
    QByteArray retryAfter;
    bool tooLarge = false;
    // Body bytes received, also those handed to a sink.
    qint64 received = 0;
    // The sink refused a piece, and the transfer was stopped there.
    bool sinkFailed = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool ok() const {
        return status && *status >= 200 && *status <= 299 && !tooLarge && !sinkFailed &&
               error == QNetworkReply::NoError;
    }
};

// Takes the body piece by piece; false stops the transfer.
using Sink = std::function<bool(QByteArrayView piece)>;

// A network manager without cookies, cache or redirects, owned by `parent`.
QNetworkAccessManager* makeNetwork(QObject* parent);

// `https` anywhere, plain `http` only to this machine.
bool allowedScheme(const QUrl& url);

// A transfer past `deadline` ends with a time-out error.
QCoro::Task<Result> send(QNetworkAccessManager* network, QNetworkRequest request, QByteArray verb, QByteArray body,
                         qint64 cap, std::chrono::milliseconds idleTimeout,
                         std::chrono::milliseconds deadline = defaultDeadline);

// A GET whose body goes to `sink` as it arrives instead of into the result.
QCoro::Task<Result> receive(QNetworkAccessManager* network, QNetworkRequest request, qint64 cap,
                            std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline, Sink sink);

} // namespace CappedHttp
