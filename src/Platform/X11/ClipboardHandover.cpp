/*
 * Asks the clipboard manager to save what this program copied, waits for its answer, then gives up
 * the owned selections. run() sends the request in the name of the window that owns CLIPBOARD and
 * spins a local event loop, which ManagerAnswer or the time limit ends. The selections are cleared
 * after either outcome.
 */
#include "Platform/X11/ClipboardHandover.h"

#include "Platform/X11/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace {

// Ends `loop` when the manager answers the request made from `requestor`.
class ManagerAnswer : public QAbstractNativeEventFilter {
public:
    ManagerAnswer(xcb_window_t requestor, xcb_atom_t manager, QEventLoop& loop)
        : requestor(requestor), manager(manager), loop(loop) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks an event sent by another client, as a selection owner sends its
        // answer: 159 masked with 0x7f is 31, the selection notify type.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
            return false;
        }
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (notify->requestor != requestor || notify->selection != manager) {
            return false;
        }
        // A refusal ends the wait just as a success does; the event's property is not looked at.
        loop.quit();
        return true;
    }

private:
    const xcb_window_t requestor;
    const xcb_atom_t manager;
    QEventLoop& loop;
};

xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    // The reply is allocated by xcb and must be freed by the caller. A failed request gives null,
    // which counts as no owner.
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

namespace ClipboardHandover {

void run(std::chrono::milliseconds limit) {
    xcb_connection_t* c = X11Connection::connection();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!c || !clipboard || (!clipboard->ownsClipboard() && !clipboard->ownsSelection())) {
        return;
    }
    const xcb_atom_t manager = X11Connection::atom("CLIPBOARD_MANAGER");
    const xcb_window_t own = selectionOwner(c, X11Connection::atom("CLIPBOARD"));
    if (clipboard->ownsClipboard() && manager != XCB_ATOM_NONE && own != XCB_WINDOW_NONE &&
        selectionOwner(c, manager) != XCB_WINDOW_NONE) {
        QEventLoop loop;
        ManagerAnswer answer(own, manager, loop);
        // Installed before the request goes out, so the answer cannot slip past.
        QAbstractEventDispatcher::instance()->installNativeEventFilter(&answer);
        const xcb_atom_t property = X11Connection::atom("QUILLFEN_SAVE_TARGETS");
        xcb_delete_property(c, own, property);
        xcb_convert_selection(c, own, manager, X11Connection::atom("SAVE_TARGETS"), property,
                              X11Connection::serverTime());
        // xcb buffers requests; unflushed, this one could sit unsent while the loop waits for its
        // answer.
        xcb_flush(c);
        // Bound to the loop, so an early answer also drops the timer when the loop is destroyed.
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
        QAbstractEventDispatcher::instance()->removeNativeEventFilter(&answer);
    }
    // Saved by the manager or not, the selections are given up: a manager takes over the clipboard
    // once its owner is gone.
    if (clipboard->ownsClipboard()) {
        // Ownership is asked again because another program may have copied something while the
        // loop ran.
        clipboard->clear(QClipboard::Clipboard);
    }
    if (clipboard->ownsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
    xcb_flush(c);
}

} // namespace ClipboardHandover
