#include "Util/CappedHttp.h"

#include "Util/CappedHttpAnswer.h"

#include <QHostAddress>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <coroutine>
#include <utility>

// Qt's own HTTP engine holds an answer's whole head before it looks at it, and its network thread
// reads on, one byte a call, for as long as header lines keep coming, without turning to an abort.
// So the exchange speaks HTTP/1.1 itself on a socket of the caller's thread.
namespace {

using CappedHttp::Result;

// What the socket may read ahead of the reader: past a cap no more than this arrives before the
// connection is closed.
constexpr qint64 readAhead = 64 * 1024;

struct Setup {
    QNetworkRequest request;
    QByteArray verb;
    QByteArray body;
    qint64 cap = 0;
    std::chrono::milliseconds idleTimeout{};
    std::chrono::milliseconds deadline{};
    CappedHttp::Sink sink;
    const CappedHttp::Stop* stop = nullptr;
};

QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyProtocolError:
        return QNetworkReply::UnknownProxyError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

bool hasLineBreak(QByteArrayView text) {
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// The request line and headers; absent when a header would break a line.
std::optional<QByteArray> requestHead(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body) {
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray head = verb + ' ' + target + " HTTP/1.1\r\nHost: " +
                      url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    bool agent = false;
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (hasLineBreak(name) || hasLineBreak(value) || name.contains(':')) {
            return std::nullopt;
        }
        const QByteArray lower = name.toLower();
        // Framed here, whatever the caller set.
        if (lower == "host" || lower == "content-length" || lower == "transfer-encoding" || lower == "connection") {
            continue;
        }
        agent = agent || lower == "user-agent";
        head += name + ": " + value + "\r\n";
    }
    // What Qt's engine sent; some services turn away a request without any.
    if (!agent) {
        head += "User-Agent: Mozilla/5.0\r\n";
    }
    if (!body.isEmpty() || (verb != "GET" && verb != "HEAD")) {
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    return head;
}

// One request and its answer on a connection of its own, closed however the exchange ends.
class Exchange : public QObject {
public:
    Exchange(CappedHttp::Network* network, Setup setup)
        : QObject(network), setup(std::move(setup)), reader(CappedHttp::headCap, this->setup.verb == "HEAD"),
          body([this](QByteArrayView piece) { return takeBody(piece); }) {}

    void start();
    bool done() const { return finished; }
    const Result& outcome() const { return result; }
    // Resumed from the event loop once the exchange has ended, never from inside a socket's signal.
    void resumeWhenDone(std::coroutine_handle<> handle) { waiting = handle; }
    // Nobody waits any more: the connection closes now.
    void abandon() {
        waiting = {};
        finish(QNetworkReply::OperationCanceledError);
    }

private:
    // Something moved: the idle time-out starts again.
    void active();
    void connected(const QByteArray& head);
    void read();
    void failed(QAbstractSocket::SocketError error);
    void concludeIfRead();
    bool takeBody(QByteArrayView piece);
    void finish(QNetworkReply::NetworkError error);

    Setup setup;
    CappedHttp::AnswerReader reader;
    const CappedHttp::AnswerReader::BodySink body;
    QAbstractSocket* socket = nullptr;
    QTimer idle;
    QTimer deadline;
    Result result;
    bool finished = false;
    std::coroutine_handle<> waiting;
};

void Exchange::start() {
    if (setup.stop && setup.stop->isRequested()) {
        result.cancelled = true;
        finish(QNetworkReply::OperationCanceledError);
        return;
    }
    const QUrl url = setup.request.url();
    const bool secure = url.scheme() == QLatin1StringView("https");
    if (!secure && url.scheme() != QLatin1StringView("http")) {
        finish(QNetworkReply::ProtocolUnknownError);
        return;
    }
    if (url.host().isEmpty()) {
        finish(QNetworkReply::HostNotFoundError);
        return;
    }
    const std::optional<QByteArray> head = requestHead(setup.request, setup.verb, setup.body);
    if (!head) {
        finish(QNetworkReply::ProtocolInvalidOperationError);
        return;
    }
    idle.setSingleShot(true);
    idle.setInterval(setup.idleTimeout);
    connect(&idle, &QTimer::timeout, this, [this] { finish(QNetworkReply::TimeoutError); });
    // The idle time-out alone lets a server that sends a byte now and then hold the transfer for ever.
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { finish(QNetworkReply::TimeoutError); });
    if (setup.stop) {
        connect(setup.stop, &CappedHttp::Stop::stopRequested, this, [this] {
            if (!finished) {
                result.cancelled = true;
                finish(QNetworkReply::OperationCanceledError);
            }
        });
    }
    QSslSocket* tls = secure ? new QSslSocket(this) : nullptr;
    socket = tls ? tls : new QTcpSocket(this);
    // Buffered, and no more than this: the socket stops taking from the system until it is read.
    socket->setReadBufferSize(readAhead);
    connect(socket, &QAbstractSocket::readyRead, this, &Exchange::read);
    connect(socket, &QAbstractSocket::bytesWritten, this, &Exchange::active);
    connect(socket, &QAbstractSocket::errorOccurred, this, &Exchange::failed);
    connect(socket, &QAbstractSocket::disconnected, this, [this] { failed(QAbstractSocket::RemoteHostClosedError); });
    active();
    deadline.start(setup.deadline);
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (tls) {
        // The system's certificate authorities and the host's name, as Qt's engine checks them; HTTP/2
        // is never offered.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        tls->setSslConfiguration(configuration);
        connect(tls, &QSslSocket::encrypted, this, [this, head = *head] { connected(head); });
        tls->connectToHostEncrypted(url.host(), port);
    } else {
        connect(socket, &QAbstractSocket::connected, this, [this, head = *head] { connected(head); });
        socket->connectToHost(url.host(), port);
    }
}

void Exchange::active() {
    // None, as with Qt's transfer time-out.
    if (setup.idleTimeout.count() > 0) {
        idle.start();
    }
}

void Exchange::connected(const QByteArray& head) {
    active();
    socket->write(head);
    if (!setup.body.isEmpty()) {
        socket->write(setup.body);
    }
}

void Exchange::read() {
    while (!finished && socket->bytesAvailable() > 0) {
        const QByteArray bytes = socket->read(readAhead);
        if (bytes.isEmpty()) {
            break;
        }
        active();
        reader.take(bytes, body);
        concludeIfRead();
    }
}

void Exchange::failed(QAbstractSocket::SocketError error) {
    if (finished) {
        return;
    }
    // A body that runs until the server closes ends here; what is still buffered is read first.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        read();
        reader.closed();
        concludeIfRead();
        return;
    }
    finish(networkError(error));
}

void Exchange::concludeIfRead() {
    using Outcome = CappedHttp::AnswerReader::Outcome;
    switch (reader.outcome()) {
    case Outcome::reading:
        break;
    case Outcome::complete:
    case Outcome::stopped:
        finish(QNetworkReply::NoError);
        break;
    case Outcome::headTooLarge:
    case Outcome::malformed:
        finish(QNetworkReply::ProtocolFailure);
        break;
    case Outcome::cutOff:
        finish(QNetworkReply::RemoteHostClosedError);
        break;
    }
}

bool Exchange::takeBody(QByteArrayView piece) {
    result.received += piece.size();
    if (result.received > setup.cap) {
        result.tooLarge = true;
        result.body.clear();
        return false;
    }
    if (!setup.sink) {
        result.body += piece;
    } else if (!setup.sink(piece)) {
        result.sinkFailed = true;
        return false;
    }
    return true;
}

void Exchange::finish(QNetworkReply::NetworkError error) {
    if (finished) {
        return;
    }
    finished = true;
    idle.stop();
    deadline.stop();
    if (socket) {
        socket->disconnect(this);
        socket->abort();
    }
    result.status = reader.status();
    result.retryAfter = reader.retryAfter();
    result.headBytes = reader.headBytes();
    result.error = result.cancelled ? QNetworkReply::OperationCanceledError : error;
    if (waiting) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const std::coroutine_handle<> handle = std::exchange(waiting, {})) {
                    handle.resume();
                }
            },
            Qt::QueuedConnection);
    }
}

struct Ended {
    Exchange* exchange;
    bool await_ready() const noexcept { return exchange->done(); }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { exchange->resumeWhenDone(handle); }
    void await_resume() const noexcept {}
};

QCoro::Task<Result> exchange(CappedHttp::Network* network, Setup setup) {
    const QPointer<Exchange> running(new Exchange(network, std::move(setup)));
    // Also when the coroutine is destroyed before the exchange ends, the connection goes with it.
    const auto release = qScopeGuard([running] {
        if (running) {
            running->abandon();
            running->deleteLater();
        }
    });
    running->start();
    const Ended ended{running.data()};
    co_await ended;
    co_return running->outcome();
}

} // namespace

namespace CappedHttp {

Network* makeNetwork(QObject* parent) {
    return new Network(parent);
}

bool allowedScheme(const QUrl& url) {
    if (url.scheme() == QLatin1StringView("https")) {
        return true;
    }
    const QHostAddress host(url.host());
    return url.scheme() == QLatin1StringView("http") &&
           (host.isLoopback() || url.host() == QLatin1StringView("localhost"));
}

QCoro::Task<Result> send(Network* network, QNetworkRequest request, QByteArray verb, QByteArray body, qint64 cap,
                         std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline, const Stop* stop) {
    return exchange(network,
                    Setup{std::move(request), std::move(verb), std::move(body), cap, idleTimeout, deadline, {}, stop});
}

QCoro::Task<Result> receive(Network* network, QNetworkRequest request, qint64 cap,
                            std::chrono::milliseconds idleTimeout, std::chrono::milliseconds deadline, Sink sink,
                            const Stop* stop) {
    return exchange(network, Setup{std::move(request), "GET", {}, cap, idleTimeout, deadline, std::move(sink), stop});
}

} // namespace CappedHttp
