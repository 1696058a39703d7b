#pragma once

#include "Util/CappedHttpStop.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

// One HTTP/1.1 exchange on a connection of its own, with the head and the body capped while they
// are read, redirects never followed, no cookies, cache or compression, an idle time-out and an
// overall deadline; however it ends, the connection is closed then. Error answers keep their
// (capped) body, since services explain themselves there. Every HTTP answer the program reads
// comes through here.
namespace CappedHttp {

// However slowly a server keeps a transfer alive, it ends by then.
inline constexpr std::chrono::milliseconds defaultDeadline = std::chrono::minutes(2);

// The status lines, headers and trailers of one answer; a head past this fails the exchange with a
// protocol failure before more of it is held.
inline constexpr qint64 headCap = 64 * 1024;

struct Result {
    // Absent when no HTTP answer arrived.
    std::optional<int> status;
    QByteArray body;
    QByteArray retryAfter;
    bool tooLarge = false;
    // Body bytes received, also those handed to a sink.
    qint64 received = 0;
    // Bytes of the head read, at most headCap.
    qint64 headBytes = 0;
    // The sink refused a piece, and the transfer was stopped there.
    bool sinkFailed = false;
    // The owner's Stop ended the transfer; the error is then OperationCanceledError.
    bool cancelled = false;
    // An idle time-out or the deadline ends a transfer with TimeoutError, a head past its cap or an
    // answer that is not HTTP/1.x with ProtocolFailure.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool ok() const {
        return status && *status >= 200 && *status <= 299 && !tooLarge && !sinkFailed && !cancelled &&
               error == QNetworkReply::NoError;
    }
};

// Takes the body piece by piece; false stops the transfer.
using Sink = std::function<bool(QByteArrayView piece)>;

// Owns the exchanges started with it: when it goes, their connections close.
class Network : public QObject {
public:
    using QObject::QObject;
};

Network* makeNetwork(QObject* parent);

// `https` anywhere, plain `http` only to this machine.
bool allowedScheme(const QUrl& url);

// A transfer past `deadline` ends with a time-out error.
QCoro::Task<Result> send(Network* network, QNetworkRequest request, QByteArray verb, QByteArray body, qint64 cap,
                         std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline = defaultDeadline,
                         const Stop* stop = nullptr);

// A GET whose body goes to `sink` as it arrives instead of into the result.
QCoro::Task<Result> receive(Network* network, QNetworkRequest request, qint64 cap,
                            std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline, Sink sink,
                            const Stop* stop = nullptr);

} // namespace CappedHttp
