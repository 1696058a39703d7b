#pragma once

#include <QObject>

// Lets the owner of a request stop it; a request that already answered reports a cancellation too.
class AIRequestCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return cancelled; }
    void cancel() {
        if (!cancelled) {
            cancelled = true;
            Q_EMIT cancelRequested();
        }
    }

Q_SIGNALS:
    void cancelRequested();

private:
    bool cancelled = false;
};
