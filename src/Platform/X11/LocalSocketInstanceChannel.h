#pragma once

#include "Platform/InstanceChannel.h"

#include <QList>
#include <memory>

class QLocalServer;
class QLocalSocket;

// The channel as a Unix socket in the user's runtime folder, named after the X display: the
// running copy listens on it, a later launch connects, sends "reopen" and waits for "ok". A lock
// file next to it keeps two launches from claiming at once; a socket left by a copy that crashed
// refuses connections and is replaced. The running copy holds few connections, and none for long.
class LocalSocketInstanceChannel : public InstanceChannel {
    Q_OBJECT
public:
    // `directory`: the runtime folder; `display`: the X display name (":0", "host:10.0").
    // The running copy answers as soon as its event loop takes the request; on a loaded machine a
    // copy still starting can take several seconds, and a launch that gave up would say it hangs.
    LocalSocketInstanceChannel(QString directory, const QString& display, int answerTimeoutMs = 10000,
                               QObject* parent = nullptr);
    ~LocalSocketInstanceChannel() override;

    Claim claim(const QString& scope) override;
    void release() override;

    QString socketPath(const QString& scope) const;
    // The display without its screen number, safe in a file name: ":0.1" and ":0" give "0".
    static QString displayKey(const QString& display);

private:
    enum class HandOver { accepted, nobody, closed, unanswered };
    HandOver handOver(const QString& path) const;
    bool listen(const QString& path);
    void accept();
    void answer(QLocalSocket* socket);

    QString directory;
    QString key;
    int answerTimeoutMs;
    std::unique_ptr<QLocalServer> server;
    // Open connections, oldest first.
    QList<QLocalSocket*> connections;
};
