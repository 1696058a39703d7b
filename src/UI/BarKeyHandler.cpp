/*
 * Turns key presses and left clicks on the bar into actions, and its result says whether a key was
 * used up (true) or goes on to whatever holds the keyboard (false). handleEvent drops repeated
 * sightings of one press and hands the rest to handleKey, which offers the key in a fixed order:
 * command shortcuts, quick paste digits, the focused toolbar control or filter, and last the clip
 * strip or browser strip. Both strips begin with sharedKey and end with typingRule, which turns
 * unclaimed text into a search. Selection, search text and filters live in the store, while
 * windows, focus and pasting are reached through the context.
 */
#include "BarKeyHandler.h"

#include "BarAIShortcut.h"
#include "ClipboardStore.h"
#include "HotKeyCenter.h"
#include "Settings.h"
#include "UnicodeText.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWidget>
#include <QWindow>

namespace {

// Qt's Control stands for Command here, Alt for Option and Meta for Control. Bits outside these
// masks, such as the keypad flag, are ignored by the tests below.
constexpr Qt::KeyboardModifiers commandOptionControl = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
constexpr Qt::KeyboardModifiers withShift = commandOptionControl | Qt::ShiftModifier;

// Shift may be held: Shift-Return passes this test just as Return does.
bool noCommandOptionControl(Qt::KeyboardModifiers modifiers) {
    return !(modifiers & commandOptionControl);
}
// Shift is part of the mask, so Command-Shift-F fails here and stays free for its own shortcut.
bool commandOnly(Qt::KeyboardModifiers modifiers) {
    return (modifiers & withShift) == Qt::ControlModifier;
}
bool commandShiftAllowed(Qt::KeyboardModifiers modifiers) {
    return (modifiers & commandOptionControl) == Qt::ControlModifier;
}
bool controlShiftAllowed(Qt::KeyboardModifiers modifiers) {
    return (modifiers & commandOptionControl) == Qt::MetaModifier;
}
bool shiftCommand(Qt::KeyboardModifiers modifiers) {
    return (modifiers & withShift) == (Qt::ControlModifier | Qt::ShiftModifier);
}

bool isReturn(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Keeps out control characters, DEL and a stretch of Unicode's private use area, so that keys
// carrying such codes don't start a search.
bool isPrintableScalar(char32_t scalar) {
    return scalar >= 0x20 && scalar != 0x7F && !(scalar >= 0xF700 && scalar <= 0xF8FF);
}

// The physical digit keys as the X server numbers them (evdev code + 8): the top row, then the
// keypad, whose keys keep their place whatever the layout or Num Lock make of them.
std::optional<int> digitOfScanCode(quint32 scanCode) {
    // The top row is contiguous, so 10 gives 1 and 18 gives 9. The zero key, 19, has no digit
    // here.
    if (scanCode >= 10 && scanCode <= 18) {
        return int(scanCode) - 9;
    }
    // Keypad codes run by row from the top, hence 7 to 9 come first. The gaps, 82 and 86, are the
    // minus and plus keys.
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

// The text without its last user-perceived character.
QString droppingLastCharacter(const QString& text) {
    // lastStart trails position by one cluster. For "ab" the loop ends with position 2 and
    // lastStart 1, leaving "a"; a letter with a combining accent goes as a whole, and empty text
    // stays empty.
    UnicodeText::Graphemes graphemes(text);
    qsizetype lastStart = 0;
    qsizetype position = 0;
    for (QStringView cluster = graphemes.next(); !cluster.isEmpty(); cluster = graphemes.next()) {
        lastStart = position;
        position += cluster.size();
    }
    return text.left(lastStart);
}

} // namespace

// One press can be seen several times on its way from the window to the focused item. A sighting
// at a window counts as new whatever came before; one at any other object is dropped if it equals
// the last. The address alone would not do, since a later event may reuse it, so time, key and
// modifiers are compared too.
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

// Finds the window behind an event's receiver, be it a window, a Quick item or a widget. Other
// objects give null, as does a widget whose top level has no native window yet; handleKey refuses
// keys with a null window.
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
        // A repeated sighting returns false, not true: a key let go on to the search field has to
        // arrive there, but must not act a second time.
        if (!sightings.isFirst(watched, key)) {
            return false;
        }
        return handleKey(key, windowOf(watched));
    }
    case QEvent::KeyRelease:
        sightings.forget();
        return false;
    case QEvent::MouseButtonPress: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() == Qt::LeftButton) {
            handleMouseDown(windowOf(watched), mouse.modifiers());
        }
        // The click itself goes on in every case; only its modifiers are noted.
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

// Acts only while the bar's window is key and neither menu is tracking. The user's Ask AI shortcut
// is tested first, so it wins over a fixed chord with the same keys.
bool BarKeyHandler::handleBarCommandShortcut(const QKeyEvent& event) {
    if (!context.barWindow() || !context.barWindowIsKey() || context.isFilterMenuTracking() ||
        context.isToolbarFocusMenuTracking()) {
        return false;
    }
    const BarKeyPress press = BarKeyPress::from(event);
    const Qt::KeyboardModifiers modifiers = press.modifiers;

    const BarAIShortcut askAI = settings.askAIShortcut();
    // The modifiers must match exactly; one more held modifier makes it a different chord.
    if (askAI.isSet() && BarAIShortcut::carbonModifiers(modifiers) == askAI.modifiers) {
        const std::optional<Qt::Key> wanted = HotKeyCenter::qtKey(askAI.keyCode);
        // Return and keypad Enter are interchangeable here, so a shortcut set with one also
        // answers to the other. A key code without a Qt key matches nothing and the fixed
        // shortcuts get their turn.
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
        // If the field can't take the keyboard, the chord is reported as not handled, though the
        // input mode has already changed.
        store.setBarInputMode(BarInputMode::search);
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
            return false;
        }
    }
    return false;
}

// Only keys sent to the bar's own window are considered. The order of the tests below is the order
// of precedence, so moving one changes who gets a key first.
bool BarKeyHandler::handleKey(const QKeyEvent& event, const QWindow* eventWindow) {
    const QWindow* bar = context.barWindow();
    if (!bar || !eventWindow || eventWindow != bar) {
        return false;
    }
    // The resize grabber and an open toolbar menu read their own keys; even the command shortcuts
    // stay out of their way.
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
        // The modifier has to be among those held, not the only one, which leaves room for the
        // plain text modifier beside it.
        return quickPaste(*digit, press.modifiers);
    }
    const std::optional<BarFocusTarget> target = context.toolbarTarget();
    // The search field is excluded because it takes its keys as text; other toolbar controls are
    // asked first.
    const bool toolbarHasKeyboard = target && *target != BarFocusTarget::search;
    if (toolbarHasKeyboard && context.toolbarHandleKey(press)) {
        return true;
    }
    // The filter's answer is final: a key it doesn't use still never reaches the clips.
    if (context.filterOwnsKeyboard()) {
        return context.filterHandleKey(press);
    }
    // Returning false leaves the key to the focused field or control, so arrows and Backspace edit
    // text there instead of moving or deleting clips.
    if (context.searchOwnsFirstResponder() || toolbarHasKeyboard) {
        return false;
    }
    return store.source().kind == BarSource::Kind::browser ? browserKey(event, press) : clipKey(event, press);
}

// Digit 1 means index 0. The key is used up even when the strip is too short: 5 with three clips
// pastes nothing and isn't typed into the search either.
bool BarKeyHandler::quickPaste(int digit, Qt::KeyboardModifiers modifiers) {
    if (store.source().kind == BarSource::Kind::browser) {
        const QStringList pages = context.browserPageIDs();
        if (pages.size() >= digit) {
            context.pasteBrowserPages({pages.at(digit - 1)});
        }
        return true;
    }
    const QList<ClipItem> visible = store.visibleItems();
    if (visible.size() >= digit) {
        const int quick = settings.quickPasteModifier();
        const int plain = settings.plainTextModifier();
        // When both settings name the same modifier, every quick paste would carry it and come out
        // plain, so it is then ignored. With Command for quick paste and Shift for plain text,
        // Command-Shift-2 pastes the second clip as plain text.
        const bool asPlainText = plain != quick && includes(plain, modifiers);
        context.pasteItem(visible.at(digit - 1), asPlainText ? PasteFormat::plainText : PasteFormat::asCopied);
    }
    return true;
}

// The result has three states: true means used, false means unused and the caller must stop, and
// nullopt lets the caller try its own keys and then typing.
std::optional<bool> BarKeyHandler::sharedKey(const BarKeyPress& press) {
    const Qt::KeyboardModifiers modifiers = press.modifiers;
    switch (press.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!noCommandOptionControl(modifiers)) {
            return false;
        }
        // One paste per press: the repeats of a held Return do nothing.
        if (!press.isAutoRepeat) {
            context.pasteSelected();
        }
        return true;
    case Qt::Key_Tab:
        if (noCommandOptionControl(modifiers)) {
            context.moveToolbarFocus(press.hasShift() ? -1 : 1);
            return true;
        }
        return std::nullopt;
    case Qt::Key_C:
        if (commandOnly(modifiers)) {
            context.copySelected();
            return true;
        }
        return std::nullopt;
    case Qt::Key_Up:
        context.focusRecentToolbarControl();
        return true;
    case Qt::Key_Space: {
        if (!noCommandOptionControl(modifiers)) {
            return std::nullopt;
        }
        const std::optional<ClipItem> selected = store.selectedItem();
        // Repeats of a held Space are swallowed, or the preview would open and close in turn.
        // Without a selection the key is swallowed too, so it doesn't start a search with a blank.
        if (press.isAutoRepeat || !selected) {
            return true;
        }
        if (context.isPreviewVisible()) {
            context.closePreview();
        } else {
            context.showPreview(*selected);
        }
        return true;
    }
    default:
        return std::nullopt;
    }
}

bool BarKeyHandler::clipKey(const QKeyEvent& event, const BarKeyPress& press) {
    if (const std::optional<bool> result = sharedKey(press)) {
        return *result;
    }
    const Qt::KeyboardModifiers modifiers = press.modifiers;
    const bool option = modifiers & Qt::AltModifier;
    switch (press.key) {
    case Qt::Key_Z:
        // Command-Z with nothing to undo goes on.
        if (commandOnly(modifiers) && store.undoLastDelete()) {
            return true;
        }
        break;
    case Qt::Key_Down:
        // Down has no action here, but is used up so that it doesn't travel on.
        return true;
    case Qt::Key_Delete:
        context.deleteEffectiveSelection(option);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = press.key == Qt::Key_Left ? -1 : 1;
        // Command with an arrow changes the bar's section; without Command the arrow moves the
        // selection within it.
        if (modifiers & Qt::ControlModifier) {
            context.moveBarSection(step);
        } else {
            store.moveSelection(step);
        }
        return true;
    }
    case Qt::Key_Escape:
        clipEscape();
        return true;
    case Qt::Key_Backspace:
        return clipDelete(press);
    default:
        break;
    }
    return typingRule(event);
}

// Each press does one thing and returns, from the innermost state outwards: multiple selection,
// search text, filters, and only then the bar itself.
void BarKeyHandler::clipEscape() {
    if (!store.multiSelectedIDs().isEmpty()) {
        // The clip with the selection focus stays selected and becomes the anchor.
        if (const std::optional<ClipItem> selected = store.selectedItem()) {
            store.replaceSelection({selected->id});
        } else {
            store.setMultiSelectedIDs({});
        }
        return;
    }
    if (!store.searchText().isEmpty()) {
        store.setSearchText(QString());
        store.selectFirst();
        // Starts the guard time that clipDelete checks before it deletes a clip.
        context.setSearchClearedAt(now());
        return;
    }
    if (!(store.searchFilter() == ClipSearchFilter{})) {
        store.setSearchFilter(ClipSearchFilter{});
        return;
    }
    context.hideBar();
}

// Command-Backspace deletes clips even during a search. Without Command, search text comes first,
// and a clip is at stake only when there is none.
bool BarKeyHandler::clipDelete(const BarKeyPress& press) {
    const bool option = press.modifiers & Qt::AltModifier;
    if (press.modifiers & Qt::ControlModifier) {
        context.deleteEffectiveSelection(option);
        return true;
    }
    if (!store.searchText().isEmpty()) {
        return searchEdit();
    }
    // A held Delete, or one right after the search was emptied, was meant for the search text.
    const double sinceCleared = now().secondsSinceReferenceDate - context.searchClearedAt().secondsSinceReferenceDate;
    if (!press.isAutoRepeat && sinceCleared > deleteGuardSeconds) {
        context.deleteEffectiveSelection(option);
    }
    // A press that was held back is used up as well.
    return true;
}

// Follows the pattern of clipKey, but pages can't be deleted or restored here, so those keys are
// swallowed.
bool BarKeyHandler::browserKey(const QKeyEvent& event, const BarKeyPress& press) {
    if (const std::optional<bool> result = sharedKey(press)) {
        return *result;
    }
    const Qt::KeyboardModifiers modifiers = press.modifiers;
    const bool command = modifiers & Qt::ControlModifier;
    switch (press.key) {
    case Qt::Key_A:
        // Without Command the letter falls through to typingRule and is searched for.
        if (commandShiftAllowed(modifiers)) {
            context.browserSelectAll();
            return true;
        }
        break;
    case Qt::Key_R:
        if (commandShiftAllowed(modifiers)) {
            context.browserRefresh();
            return true;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = press.key == Qt::Key_Left ? -1 : 1;
        if (command) {
            context.moveBarSection(step);
        } else {
            browserStep(step);
        }
        return true;
    }
    case Qt::Key_Escape:
        browserEscape();
        return true;
    case Qt::Key_Backspace:
        if (command || store.searchText().isEmpty()) {
            return true;
        }
        return searchEdit();
    case Qt::Key_Z:
        // No undo here; Command-Z must not reach the views either.
        if (command) {
            return true;
        }
        break;
    case Qt::Key_Delete:
    case Qt::Key_Down:
        return true;
    default:
        break;
    }
    return typingRule(event);
}

void BarKeyHandler::browserStep(int step) {
    const QStringList pages = context.browserPageIDs();
    if (pages.isEmpty()) {
        return;
    }
    const std::optional<QString> focused = context.browserFocusedID();
    // The focused page may no longer be in the list; indexOf then gives -1, and either arrow
    // starts at the first page.
    const qsizetype index = focused ? pages.indexOf(*focused) : -1;
    if (index < 0) {
        context.browserSelect(pages.first(), false);
        return;
    }
    // Stops at the ends without wrapping: on the last of five pages, 4 + 1 is cut back to 4. The
    // early return for an empty list is needed, as clamp requires an upper bound no lower than 0.
    const qsizetype wanted = std::clamp<qsizetype>(index + step, 0, pages.size() - 1);
    context.browserSelect(pages.at(wanted), false);
}

// A single selected page doesn't count as a state to undo, so Escape then goes on to the search
// text or hides the bar.
void BarKeyHandler::browserEscape() {
    if (context.browserSelectedCount() >= 2) {
        context.browserSelectFirst();
    } else if (!store.searchText().isEmpty()) {
        context.clearBarSearch();
    } else {
        context.hideBar();
    }
}

// Backspace from a strip edits the search. False means the key should go on to the field, true
// that the text was changed here.
bool BarKeyHandler::searchEdit() {
    store.setBarInputMode(BarInputMode::search);
    // The field, now holding the keyboard with the caret at the end, deletes the character itself.
    if (context.focusSearchAtEnd()) {
        return false;
    }
    // Without a focused field nobody else would delete the character, so the text is shortened
    // directly.
    const QString text = droppingLastCharacter(store.searchText());
    context.updateBarSearchText(text);
    // Text emptied by this very press starts the guard time, so the next quick Backspace doesn't
    // delete a clip.
    if (text.isEmpty()) {
        context.setSearchClearedAt(now());
    }
    return true;
}

// Returns false both for keys that aren't text and for text the field will type itself; true only
// when the characters were handled here.
bool BarKeyHandler::typingRule(const QKeyEvent& event) {
    if (!isPrintableTextIntent(event)) {
        return false;
    }
    store.setBarInputMode(BarInputMode::search);
    // The key goes on to the search field, which types it.
    if (context.focusSearchAtEnd()) {
        return false;
    }
    if (const std::optional<QString> characters = fallbackSearchCharacters(event)) {
        context.updateBarSearchText(store.searchText() + *characters);
    }
    // The press counts as used even if its text was rejected and nothing was appended.
    return true;
}

// On a US layout Shift-2 arrives as "@", but its scan code 11 still gives 2. Likewise keypad 1
// without Num Lock arrives as End and is found by code 87.
std::optional<int> BarKeyHandler::quickPasteDigit(const QKeyEvent& event) {
    const int key = event.key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        return key - Qt::Key_0;
    }
    // With Shift, or on layouts whose digits need Shift, the key is the row's symbol.
    return digitOfScanCode(event.nativeScanCode());
}

// Expects exactly one modifier mask. Zero or a combination of masks falls to the default and never
// matches; other held modifiers don't matter.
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

// Alt is let through because it can compose characters on many layouts. One printable character is
// enough, and a key without text, such as a lone Shift, fails. UCS-4 makes a surrogate pair a
// single value.
bool BarKeyHandler::isPrintableTextIntent(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    const QList<uint> scalars = event.text().toUcs4();
    return std::any_of(scalars.cbegin(), scalars.cend(), [](uint scalar) { return isPrintableScalar(scalar); });
}

std::optional<QString> BarKeyHandler::fallbackSearchCharacters(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        return std::nullopt;
    }
    const QString text = event.text();
    // Needed because all_of is true for an empty list.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QList<uint> scalars = text.toUcs4();
    // Stricter than isPrintableTextIntent: the text is appended unseen by any field, so a single
    // control character rejects all of it.
    if (!std::all_of(scalars.cbegin(), scalars.cend(), [](uint scalar) { return isPrintableScalar(scalar); })) {
        return std::nullopt;
    }
    return text;
}
