#include "Platform/X11/LocalSocketInstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

namespace {

const QByteArray reopenMessage = "reopen\n";
const QByteArray acceptedAnswer = "ok\n";
constexpr int connectTimeoutMs = 1000;
// A launch that finds a copy shutting down tries again a few times before it takes over.
constexpr int claimAttempts = 3;
// A launch sends its line at once; a connection still silent after this is dropped.
constexpr int idleLimitMs = 1000;
// Connections held at once, so that idle ones cannot use up the descriptors.
constexpr int maximumConnections = 16;

} // namespace

LocalSocketInstanceChannel::LocalSocketInstanceChannel(QString directory, const QString& display, int answerTimeoutMs,
                                                       QObject* parent)
    : InstanceChannel(parent), directory(std::move(directory)), key(displayKey(display)),
      answerTimeoutMs(answerTimeoutMs) {}

LocalSocketInstanceChannel::~LocalSocketInstanceChannel() {
    release();
}

QString LocalSocketInstanceChannel::displayKey(const QString& display) {
    QString name = display;
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const qsizetype dot = name.indexOf(QLatin1Char('.'), colon);
        if (dot >= 0) {
            name.truncate(dot);
        }
    }
    if (name.startsWith(QLatin1Char(':'))) {
        name.remove(0, 1);
    }
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.')) {
            c = QLatin1Char('_');
        }
    }
    return name.isEmpty() ? QStringLiteral("none") : name;
}

QString LocalSocketInstanceChannel::socketPath(const QString& scope) const {
    QString name = QStringLiteral("quillfen-display-") + key;
    if (!scope.isEmpty()) {
        name += QLatin1Char('-') + scope;
    }
    return QDir(directory).filePath(name + QStringLiteral(".socket"));
}

InstanceChannel::Claim LocalSocketInstanceChannel::claim(const QString& scope) {
    if (server) {
        return Claim::claimed;
    }
    if (directory.isEmpty() || !QDir().mkpath(directory)) {
        return Claim::unavailable;
    }
    const QString path = socketPath(scope);
    // A lock left by a process that has ended counts as stale and is taken over; one still held
    // after the wait (a launch stuck halfway) does not keep this launch from going on.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000) && lock.error() != QLockFile::LockFailedError) {
        return Claim::unavailable;
    }
    for (int attempt = 1; attempt <= claimAttempts; ++attempt) {
        switch (handOver(path)) {
        case HandOver::accepted:
            return Claim::handedOver;
        case HandOver::unanswered:
            return Claim::unanswered;
        case HandOver::closed:
            if (attempt < claimAttempts) {
                QThread::msleep(200);
                continue;
            }
            [[fallthrough]];
        case HandOver::nobody:
            return listen(path) ? Claim::claimed : Claim::unavailable;
        }
    }
    return Claim::unavailable;
}

LocalSocketInstanceChannel::HandOver LocalSocketInstanceChannel::handOver(const QString& path) const {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        // No file, or a file nobody listens on: the socket of a copy that crashed.
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOver::unanswered : HandOver::nobody;
    }
    socket.write(reopenMessage);
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (socket.canReadLine()) {
        return socket.readLine() == acceptedAnswer ? HandOver::accepted : HandOver::closed;
    }
    return socket.state() == QLocalSocket::ConnectedState ? HandOver::unanswered : HandOver::closed;
}

bool LocalSocketInstanceChannel::listen(const QString& path) {
    auto listening = std::make_unique<QLocalServer>();
    listening->setSocketOptions(QLocalServer::UserAccessOption);
    // Only reached while holding the lock with nobody answering, so the file is left over.
    QLocalServer::removeServer(path);
    if (!listening->listen(path)) {
        return false;
    }
    connect(listening.get(), &QLocalServer::newConnection, this, &LocalSocketInstanceChannel::accept);
    server = std::move(listening);
    return true;
}

void LocalSocketInstanceChannel::accept() {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        // The oldest gives way: a launch that has just connected is the one most likely to speak.
        if (connections.size() >= maximumConnections) {
            QLocalSocket* oldest = connections.takeFirst();
            oldest->abort();
            oldest->deleteLater();
        }
        connections.append(socket);
        connect(socket, &QObject::destroyed, this, [this, socket] { connections.removeOne(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        QTimer::singleShot(idleLimitMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        answer(socket);
    }
}

void LocalSocketInstanceChannel::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // A sender that never finishes its line is dropped rather than kept.
        if (socket->bytesAvailable() > reopenMessage.size()) {
            socket->abort();
        }
        return;
    }
    const bool reopen = socket->readLine() == reopenMessage;
    if (reopen) {
        socket->write(acceptedAnswer);
        socket->flush();
    }
    socket->disconnectFromServer();
    if (reopen) {
        Q_EMIT reopenRequested();
    }
}

void LocalSocketInstanceChannel::release() {
    if (server) {
        server->close();
        server.reset();
    }
}
