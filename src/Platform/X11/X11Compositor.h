#pragma once

#include "Platform/Compositor.h"

#include <QAbstractNativeEventFilter>
#include <xcb/xcb.h>

// A compositing manager owns the _NET_WM_CM_S<screen> selection while it runs (EWMH). XFixes
// reports every change of that owner, so a compositor that starts or stops later is followed;
// without XFixes the owner is read once. Inactive without an X connection.
class X11Compositor : public Compositor, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11Compositor(QObject* parent = nullptr);
    ~X11Compositor() override;

    bool isActive() const override { return active; }
    void keepDrawingAtBottomEdge(QWindow& window, const QColor& fill) override;
    // Whether changes of the owner are reported.
    bool isFollowing() const { return following; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void update(bool owned);

    xcb_atom_t selection = XCB_ATOM_NONE;
    quint8 selectionNotify = 0;
    bool following = false;
    bool active = false;
};
