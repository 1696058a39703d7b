#pragma once

#include "Util/CappedHttpStop.h"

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
// themselves there. Every HTTP answer the program reads comes through here.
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
    // The owner's Stop ended the transfer; the error is then OperationCanceledError.
    bool cancelled = false;
    // An idle time-out or the deadline ends a transfer with TimeoutError.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool ok() const {
        return status && *status >= 200 && *status <= 299 && !tooLarge && !sinkFailed && !cancelled &&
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
                         std::chrono::milliseconds deadline = defaultDeadline, const Stop* stop = nullptr);

// A GET whose body goes to `sink` as it arrives instead of into the result.
QCoro::Task<Result> receive(QNetworkAccessManager* network, QNetworkRequest request, qint64 cap,
                            std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline, Sink sink,
                            const Stop* stop = nullptr);

} // namespace CappedHttp
