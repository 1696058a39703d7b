#pragma once

#include "Platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

// Global hot keys as passive key grabs on the root window, one for every combination of the
// lock modifiers (Caps Lock, Num Lock, Scroll Lock) so a shortcut works whatever locks are on.
// A combination another client has grabbed is refused. A held key fires once, not once per
// auto-repeat. Without an X connection every registration is refused.
class X11GlobalHotKeys : public GlobalHotKeys, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11GlobalHotKeys(QObject* parent = nullptr);
    ~X11GlobalHotKeys() override;

    std::optional<Handle> registerHotKey(quint32 identifier, int keyCode, int modifiers) override;
    void unregisterHotKey(Handle handle) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        Handle handle;
        quint32 identifier;
        QList<quint8> keycodes;
        quint16 modifiers;
        QList<quint16> lockVariants;
    };

    void ungrab(const Grab& grab) const;
    const Grab* grabFor(quint8 keycode, quint16 state) const;

    bool filterInstalled = false;
    // The modifier bits of Caps Lock, Num Lock and Scroll Lock.
    quint16 locks = 0x2;
    QList<Grab> grabs;
    Handle next = 1;
    // Keys of a grab that are down, with the time of their latest press.
    QHash<quint8, quint32> held;
    // Time of the latest release of each grabbed key.
    QHash<quint8, quint32> releasedAt;
};
