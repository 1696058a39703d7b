#include "Platform/X11/X11TextPaste.h"

#include "Platform/Pasteboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// TextEdit.PlainText.
constexpr int plainTextFormat = 0;

int intProperty(const QObject* item, const char* name) {
    return item->property(name).toInt();
}

} // namespace

X11TextPaste::X11TextPaste(Pasteboard& pasteboard, QObject* parent) : QObject(parent), pasteboard(pasteboard) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

X11TextPaste::~X11TextPaste() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
    drop();
}

bool X11TextPaste::takesPlainText(const QObject* item) {
    if (!item || item->property("readOnly").toBool()) {
        return false;
    }
    if (item->inherits("QQuickTextInput")) {
        return true;
    }
    return item->inherits("QQuickTextEdit") && intProperty(item, "textFormat") == plainTextFormat;
}

bool X11TextPaste::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) ||
        !takesPlainText(watched)) {
        return false;
    }
    // Qt answers its own content from memory.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->ownsClipboard()) {
        return false;
    }
    request(static_cast<QQuickItem*>(watched));
    return true;
}

void X11TextPaste::request(QQuickItem* item) {
    drop();
    const quint64 asked = ++generation;
    target = item;
    textAsked = item->property("text").toString();
    selectionStartAsked = intProperty(item, "selectionStart");
    selectionEndAsked = intProperty(item, "selectionEnd");
    changeCountAsked = pasteboard.changeCount();
    // The window closing or another item taking the keyboard ends the wait.
    focusWatch = connect(item, &QQuickItem::activeFocusChanged, this, [this] { drop(); });
    pasteboard.load({Pasteboard::plainTextType}, [self = QPointer<X11TextPaste>(this), asked] {
        if (self) {
            self->deliver(asked);
        }
    });
}

void X11TextPaste::deliver(quint64 asked) {
    // A newer paste's wait goes on.
    if (asked != generation) {
        return;
    }
    QQuickItem* item = target;
    const bool current =
        item && item->hasActiveFocus() && item->window() && item->window()->isVisible() && takesPlainText(item) &&
        pasteboard.changeCount() == changeCountAsked && intProperty(item, "selectionStart") == selectionStartAsked &&
        intProperty(item, "selectionEnd") == selectionEndAsked && item->property("text").toString() == textAsked;
    drop();
    if (!current) {
        return;
    }
    const std::optional<QString> text = pasteboard.string();
    if (!text || text->isEmpty()) {
        return;
    }
    // Committed as an input method commits typed text: it takes the selection's place, and the item reports the edit
    // as the user's.
    QInputMethodEvent commit;
    commit.setCommitString(*text);
    QCoreApplication::sendEvent(item, &commit);
}

void X11TextPaste::drop() {
    ++generation;
    disconnect(focusWatch);
    target = nullptr;
    textAsked.clear();
}
