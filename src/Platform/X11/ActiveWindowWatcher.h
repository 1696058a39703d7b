#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

// Reports changes of the window manager's active window (_NET_ACTIVE_WINDOW on the root window)
// and keeps the latest server time. Does nothing without an X connection.
class ActiveWindowWatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit ActiveWindowWatcher(QObject* parent = nullptr);
    ~ActiveWindowWatcher() override;

    bool isWatching() const { return watching; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // The active window may have changed; read it again.
    void activeWindowChanged();

private:
    bool watching = false;
    quint32 root = 0;
    quint32 activeAtom = 0;
};
