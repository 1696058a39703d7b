#include "Platform/X11/X11GlobalHotKeys.h"

#include "Platform/ShortcutKeys.h"
#include "Platform/X11/X11Connection.h"
#include "Platform/X11/X11KeyTable.h"

#include <QCoreApplication>
#include <X11/keysym.h>
#include <cstdlib>

namespace {

// Modifiers that take part in a shortcut; the lock modifiers and the pointer buttons do not.
constexpr quint16 shortcutModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                                      XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

// Auto-repeat follows a press well within this time (the usual delay is 250–660 ms); a press
// after a longer quiet while is a new press even if its release went missing.
constexpr quint32 repeatWindowMs = 1000;

// Every combination of the lock modifiers, starting with none.
QList<quint16> lockVariants(quint16 locks) {
    QList<quint16> bits;
    for (int bit = 0; bit < 8; ++bit) {
        if (locks & (1 << bit)) {
            bits.append(quint16(1 << bit));
        }
    }
    QList<quint16> variants{0};
    for (const quint16 bit : bits) {
        const qsizetype count = variants.size();
        for (qsizetype i = 0; i < count; ++i) {
            variants.append(variants.at(i) | bit);
        }
    }
    return variants;
}

} // namespace

X11GlobalHotKeys::X11GlobalHotKeys(QObject* parent) : GlobalHotKeys(parent) {
    if (X11Connection::connection() && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled = true;
    }
}

X11GlobalHotKeys::~X11GlobalHotKeys() {
    for (const Grab& grab : std::as_const(grabs)) {
        ungrab(grab);
    }
    if (filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

std::optional<GlobalHotKeys::Handle> X11GlobalHotKeys::registerHotKey(quint32 identifier, int keyCode, int modifiers) {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    const auto key = ShortcutKeys::qtKey(keyCode);
    const auto symbol = key ? X11KeyTable::keysym(*key) : std::nullopt;
    if (!c || root == XCB_WINDOW_NONE || !symbol) {
        return std::nullopt;
    }
    // Read on each registration: the keyboard mapping may have changed since the last one.
    locks = XCB_MOD_MASK_LOCK | X11KeyTable::maskOfKeysym(XK_Num_Lock) | X11KeyTable::maskOfKeysym(XK_Scroll_Lock);
    Grab grab{
        next, identifier, {}, X11KeyTable::modifierMask(ShortcutKeys::qtModifiers(modifiers)), lockVariants(locks)};
    for (const xcb_keycode_t code : X11KeyTable::keycodes(*symbol)) {
        grab.keycodes.append(code);
    }
    if (grab.keycodes.isEmpty()) {
        return std::nullopt;
    }
    // The server lets a client grab a combination twice; a second registration of ours is refused
    // as one held by another client would be.
    for (const quint8 code : std::as_const(grab.keycodes)) {
        if (grabFor(code, grab.modifiers)) {
            return std::nullopt;
        }
    }

    struct Attempt {
        quint8 keycode;
        quint16 modifiers;
        xcb_void_cookie_t cookie;
    };
    QList<Attempt> attempts;
    for (const quint8 code : std::as_const(grab.keycodes)) {
        for (const quint16 variant : std::as_const(grab.lockVariants)) {
            const quint16 mods = grab.modifiers | variant;
            attempts.append(
                {code, mods, xcb_grab_key_checked(c, 0, root, mods, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        }
    }
    bool refused = false;
    QList<Attempt> taken;
    for (const Attempt& attempt : std::as_const(attempts)) {
        if (xcb_generic_error_t* error = xcb_request_check(c, attempt.cookie)) {
            refused = true;
            std::free(error);
        } else {
            taken.append(attempt);
        }
    }
    if (refused) {
        // Another client holds some combination: give back the ones that were taken.
        for (const Attempt& attempt : std::as_const(taken)) {
            xcb_ungrab_key(c, attempt.keycode, root, attempt.modifiers);
        }
        xcb_flush(c);
        return std::nullopt;
    }
    grabs.append(grab);
    return next++;
}

void X11GlobalHotKeys::unregisterHotKey(Handle handle) {
    for (qsizetype i = 0; i < grabs.size(); ++i) {
        if (grabs.at(i).handle == handle) {
            const Grab grab = grabs.takeAt(i);
            ungrab(grab);
            for (const quint8 code : grab.keycodes) {
                held.remove(code);
            }
            return;
        }
    }
}

void X11GlobalHotKeys::ungrab(const Grab& grab) const {
    xcb_connection_t* c = X11Connection::connection();
    const xcb_window_t root = X11Connection::rootWindow();
    if (!c || root == XCB_WINDOW_NONE) {
        return;
    }
    for (const quint8 code : grab.keycodes) {
        for (const quint16 variant : grab.lockVariants) {
            xcb_ungrab_key(c, code, root, grab.modifiers | variant);
        }
    }
    xcb_flush(c);
}

const X11GlobalHotKeys::Grab* X11GlobalHotKeys::grabFor(quint8 keycode, quint16 state) const {
    const quint16 modifiers = state & shortcutModifiers & ~locks;
    for (const Grab& grab : grabs) {
        if (grab.modifiers == modifiers && grab.keycodes.contains(keycode)) {
            return &grab;
        }
    }
    return nullptr;
}

bool X11GlobalHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || grabs.isEmpty()) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != X11Connection::rootWindow()) {
        return false;
    }
    X11Connection::noteServerTime(event);
    if (type == XCB_KEY_RELEASE) {
        if (!held.remove(key->detail)) {
            return false;
        }
        releasedAt.insert(key->detail, key->time);
        return true;
    }
    const Grab* grab = grabFor(key->detail, key->state);
    if (!grab) {
        return false;
    }
    // Auto-repeat arrives as further presses while the key is down, or, without detectable
    // auto-repeat, as a release and a press with the same time.
    const auto down = held.constFind(key->detail);
    const bool repeat = (down != held.constEnd() && key->time - *down < repeatWindowMs) ||
                        (down == held.constEnd() && releasedAt.value(key->detail, 0) == key->time && key->time != 0);
    held.insert(key->detail, key->time);
    if (!repeat) {
        Q_EMIT pressed(grab->identifier);
    }
    return true;
}
