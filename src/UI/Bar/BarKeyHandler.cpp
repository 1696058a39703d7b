/*
 * Decides what a key press in the bar's window does. handleEvent() drops repeated deliveries of
 * one press and hands the rest to handleKey(), which tries the bar's shortcuts, then quick paste,
 * then whatever holds the keyboard: a toolbar control, the filters, the search field or the strip
 * of clips or pages. True means the key is used up, false leaves it to normal delivery. Commands
 * go out through BarKeyContext; the source, input mode and visible clips belong to ClipboardStore.
 */
#include "UI/Bar/BarKeyHandler.h"

#include "Platform/ShortcutKeys.h"
#include "Settings/Model/BarAIShortcut.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWidget>
#include <QWindow>

namespace {

// Command is Qt's Control, Option is Alt and Control is Meta throughout these checks. Shift is
// kept apart so that a check can either ignore it or rule it out.
constexpr Qt::KeyboardModifiers commandOptionControl = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr Qt::KeyboardModifiers withShift = commandOptionControl | Qt::ShiftModifier;

bool isReturn(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Space counts as printable; control characters, DEL and this part of the private use area do not.
bool isPrintableScalar(char32_t scalar) {
    return scalar >= 0x20 && scalar != 0x7F && !(scalar >= 0xF700 && scalar <= 0xF8FF);
}

// The physical digit keys as the X server numbers them (evdev code + 8): the top row, then the
// keypad, whose keys keep their place whatever the layout or Num Lock make of them.
std::optional<int> digitOfScanCode(quint32 scanCode) {
    // Code 10 gives 1 and 18 gives 9. Zero has no entry in either block, as quick paste counts
    // from one.
    if (scanCode >= 10 && scanCode <= 18) {
        return int(scanCode) - 9;
    }
    switch (scanCode) {
    case 87:
        return 1;
    case 88:
        return 2;
    case 89:
        return 3;
    case 83:
        return 4;
    case 84:
        return 5;
    case 85:
        return 6;
    case 79:
        return 7;
    case 80:
        return 8;
    case 81:
        return 9;
    default:
        return std::nullopt;
    }
}

} // namespace

// The modifier checks mask first, so bits outside the mask, such as the keypad's, never spoil a
// match.
bool BarKeyHandler::noCommandOptionControl(Qt::KeyboardModifiers modifiers) {
    return !(modifiers & commandOptionControl);
}
bool BarKeyHandler::commandOnly(Qt::KeyboardModifiers modifiers) {
    return (modifiers & withShift) == Qt::ControlModifier;
}
bool BarKeyHandler::commandShiftAllowed(Qt::KeyboardModifiers modifiers) {
    return (modifiers & commandOptionControl) == Qt::ControlModifier;
}
bool BarKeyHandler::controlShiftAllowed(Qt::KeyboardModifiers modifiers) {
    return (modifiers & commandOptionControl) == Qt::MetaModifier;
}
bool BarKeyHandler::shiftCommand(Qt::KeyboardModifiers modifiers) {
    return (modifiers & withShift) == (Qt::ControlModifier | Qt::ShiftModifier);
}

// Qt offers one key press to the window and then to the item inside it, and a filter sees both. A
// delivery to a window always counts as new; one to another object is a repeat when it matches the
// last press in every field.
bool BarKeySightings::isFirst(QObject* watched, const QKeyEvent& event) {
    const Identity identity{
        &event, event.timestamp(), event.key(), event.nativeScanCode(), event.modifiers(), event.isAutoRepeat()};
    const bool atWindow = watched && watched->isWindowType();
    if (!atWindow && last == identity) {
        return false;
    }
    last = identity;
    return true;
}

BarKeyHandler::BarKeyHandler(BarKeyContext& context, ClipboardStore& store, const Settings& settings, Clock now)
    : context(context), store(store), settings(settings), clock(std::move(now)) {}

// A widget has a window handle only once its top-level window has been created natively, so null
// is possible even for a widget.
const QWindow* BarKeyHandler::windowOf(const QObject* object) {
    if (!object) {
        return nullptr;
    }
    if (object->isWindowType()) {
        return static_cast<const QWindow*>(object);
    }
    if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
        return item->window();
    }
    if (object->isWidgetType()) {
        const QWidget* window = static_cast<const QWidget*>(object)->window();
        return window ? window->windowHandle() : nullptr;
    }
    return nullptr;
}

bool BarKeyHandler::handleEvent(QObject* watched, QEvent* event) {
    if (!event) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // A repeat has already been judged at the window; false lets the item receive the key the
        // handler declined.
        if (!sightings.isFirst(watched, key)) {
            return false;
        }
        return handleKey(key, windowOf(watched));
    }
    case QEvent::KeyRelease:
        // The press is over, so a later one that looks identical must not be taken for its repeat.
        sightings.forget();
        return false;
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() == Qt::LeftButton) {
            handleMouseDown(windowOf(watched), mouse.modifiers());
        }
        return false;
    }
    default:
        return false;
    }
}

void BarKeyHandler::handleMouseDown(const QWindow* eventWindow, Qt::KeyboardModifiers modifiers) {
    // Without a bar window only a press outside any window counts as the bar's.
    if (eventWindow == context.barWindow()) {
        context.setCardClickModifiers(modifiers);
    }
}

bool BarKeyHandler::handleBarCommandShortcut(const QKeyEvent& event) {
    if (!context.barWindow() || !context.barWindowIsKey() || context.isFilterMenuTracking() ||
        context.isToolbarFocusMenuTracking()) {
        return false;
    }
    const BarKeyPress press = BarKeyPress::from(event);
    const Qt::KeyboardModifiers modifiers = press.modifiers;

    const BarAIShortcut askAI = settings.askAIShortcut();
    // The modifiers must match exactly, unlike quick paste, which tolerates extra ones. Return and
    // keypad Enter stand in for each other.
    if (askAI.isSet() && BarAIShortcut::carbonModifiers(modifiers) == askAI.modifiers) {
        const std::optional<Qt::Key> wanted = ShortcutKeys::qtKey(askAI.keyCode);
        if (wanted && (press.key == *wanted || (isReturn(press.key) && isReturn(*wanted)))) {
            // Held down, the shortcut asks once.
            if (!press.isAutoRepeat) {
                context.askAISelection();
            }
            return true;
        }
    }
    if (press.key == Qt::Key_Comma && commandOnly(modifiers)) {
        context.showSettings();
        return true;
    }
    // While an input method composes, Control-Tab belongs to it.
    if (press.key == Qt::Key_Tab && controlShiftAllowed(modifiers) && !context.searchHasMarkedText()) {
        context.moveBarSection(press.hasShift() ? -1 : 1);
        return true;
    }
    if (press.key == Qt::Key_F && commandOnly(modifiers)) {
        store.setBarInputMode(BarInputMode::search);
        // If the field does not take the keyboard, the key counts as unhandled and handleKey()
        // goes on with it, though the input mode has already changed.
        return context.focusSearchAtEnd();
    }
    if (shiftCommand(modifiers)) {
        switch (press.key) {
        case Qt::Key_S:
            context.showSettings();
            return true;
        case Qt::Key_P:
            context.toggleQuillfenPause();
            return true;
        case Qt::Key_F:
            context.focusBarFilters(false);
            return true;
        default:
            // Other Command-Shift keys end here and do not reach the menu equivalents below.
            return false;
        }
    }
    // No menu bar here takes the key equivalents the menus show (Quit's Ctrl+Q), so the bar does.
    return context.performMenuKeyEquivalent(event);
}

bool BarKeyHandler::handleKey(const QKeyEvent& event, const QWindow* eventWindow) {
    const QWindow* bar = context.barWindow();
    if (!bar || !eventWindow || eventWindow != bar) {
        return false;
    }
    // These two owners need their keys untouched, so even the bar's shortcuts wait.
    if (context.resizeHandleOwnsKeyboard() || context.isToolbarMenuTracking()) {
        return false;
    }
    if (handleBarCommandShortcut(event)) {
        return true;
    }
    const BarKeyPress press = BarKeyPress::from(event);
    // Before the search field's turn, so quick paste works while it has the keyboard.
    if (const std::optional<int> digit = quickPasteDigit(event);
        digit && includes(settings.quickPasteModifier(), press.modifiers)) {
        return quickPaste(*digit, press.modifiers);
    }
    const std::optional<BarFocusTarget> target = context.toolbarTarget();
    // The search field is a toolbar target too, but it is left out here because it takes its keys
    // by normal delivery further down.
    const bool toolbarHasKeyboard = target && *target != BarFocusTarget::search;
    if (toolbarHasKeyboard && context.toolbarHandleKey(press)) {
        return true;
    }
    if (context.filterOwnsKeyboard()) {
        // Keys the filters decline may still start a search, but never fall through to the clips.
        return context.filterHandleKey(press) || controlKey(event, press);
    }
    if (context.searchOwnsFirstResponder()) {
        return false;
    }
    if (toolbarHasKeyboard) {
        return controlKey(event, press);
    }
    return store.source().kind == BarSource::Kind::browser ? browserKey(event, press) : clipKey(event, press);
}

bool BarKeyHandler::controlKey(const QKeyEvent& event, const BarKeyPress& press) {
    // Return, Enter and Space press the control itself.
    if (press.isPressKey()) {
        return false;
    }
    // A menu, a question or the Tab walk leaves the keyboard on a control; typing still searches.
    return typingRule(event);
}

bool BarKeyHandler::quickPaste(int digit, Qt::KeyboardModifiers modifiers) {
    if (store.source().kind == BarSource::Kind::browser) {
        const QStringList pages = context.browserPageIDs();
        if (pages.size() >= digit) {
            context.pasteBrowserPages({pages.at(digit - 1)});
        }
        // The digit is used up even when there is no such page, so it does not end up as typed
        // text. The clips below follow the same rule.
        return true;
    }
    // The local copy shares the list's data, so the clip passed on stays valid even if the store
    // changes during the paste.
    const VisibleClips visible = store.visibleClips();
    if (visible.size() >= digit) {
        const int quick = settings.quickPasteModifier();
        const int plain = settings.plainTextModifier();
        // With Command for quick paste and Shift for plain text, Command-Shift-2 pastes the second
        // clip plain. If both settings name one modifier, the paste keeps its format, as otherwise
        // no formatted quick paste would be left.
        const bool asPlainText = plain != quick && includes(plain, modifiers);
        context.pasteItem(visible.at(digit - 1), asPlainText ? PasteFormat::plainText : PasteFormat::asCopied);
    }
    return true;
}

std::optional<int> BarKeyHandler::quickPasteDigit(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        return key - Qt::Key_0;
    }
    // With Shift, or on layouts whose digits need Shift, the key is the row's symbol.
    return digitOfScanCode(event.nativeScanCode());
}

// Tests for presence, not equality, so further modifiers may be held. A value outside the four
// masks matches nothing.
bool BarKeyHandler::includes(int carbonModifier, Qt::KeyboardModifiers modifiers) {
    switch (carbonModifier) {
    case BarAIShortcut::commandMask:
        return modifiers & Qt::ControlModifier;
    case BarAIShortcut::shiftMask:
        return modifiers & Qt::ShiftModifier;
    case BarAIShortcut::optionMask:
        return modifiers & Qt::AltModifier;
    case BarAIShortcut::controlMask:
        return modifiers & Qt::MetaModifier;
    default:
        return false;
    }
}

bool BarKeyHandler::isPrintableTextIntent(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    const QList<uint> scalars = event.text().toUcs4();
    // One printable character is enough here, while fallbackSearchCharacters() demands that all
    // are. Both let Alt through, since it can take part in typing a character.
    return std::any_of(scalars.cbegin(), scalars.cend(), [](uint scalar) { return isPrintableScalar(scalar); });
}

std::optional<QString> BarKeyHandler::fallbackSearchCharacters(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    const QString text = event.text();
    // Checked separately because all_of is true for an empty list, and a bare modifier press would
    // otherwise return empty text as a search.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QList<uint> scalars = text.toUcs4();
    if (!std::all_of(scalars.cbegin(), scalars.cend(), [](uint scalar) { return isPrintableScalar(scalar); })) {
        return std::nullopt;
    }
    return text;
}
