#pragma once

#include "Support/LoopbackHttpServer.h"

#include <QObject>
#include <QThread>

// The loopback server answering once with `response`, on a thread of its own, so that its writing
// is not counted as the client's.
class LoopbackServerThread {
public:
    explicit LoopbackServerThread(const LoopbackHttpServer::Response& response) {
        thread.start();
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &context,
            [this, response] {
                server = new LoopbackHttpServer;
                server->listen();
                server->enqueue(response);
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopbackServerThread() {
        QMetaObject::invokeMethod(
            &context, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QUrl url(const QString& path) const { return server->url(path); }

private:
    QThread thread;
    QObject context;
    LoopbackHttpServer* server = nullptr;
};
