#pragma once

#include <QObject>

namespace CappedHttp {

// Lets the owner of a transfer end it early; the transfer then ends as cancelled.
class Stop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isRequested() const { return requested; }
    void request() {
        if (!requested) {
            requested = true;
            Q_EMIT stopRequested();
        }
    }

Q_SIGNALS:
    void stopRequested();

private:
    bool requested = false;
};

} // namespace CappedHttp
