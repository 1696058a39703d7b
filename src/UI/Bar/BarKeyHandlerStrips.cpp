/*
 * Turns key presses into actions on the clip strip or the browser strip, and typing into search
 * text. clipKey and browserKey each ask sharedKey first, then try their own keys, and hand most of
 * what is left to typingRule. A true result means the key was used up here, while false lets it go
 * on, which searchEdit and typingRule rely on when the search field takes the keyboard. Emptying
 * the search stamps a time that clipDelete later reads, so that a late Backspace does not delete
 * clips.
 */
#include "UI/Bar/BarKeyHandler.h"

#include "Models/UnicodeText.h"
#include "Store/ClipboardStore.h"

#include <algorithm>

// The clip strip's and the browser strip's own keys, and typing into the search.

namespace {

// The text without its last user-perceived character.
QString droppingLastCharacter(const QString& text) {
    // Walks whole grapheme clusters, since cutting one UTF-16 unit could split a surrogate pair or
    // strip only an accent. For "ab" the starts are 0 and 1, so left(1) keeps "a"; empty text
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

// The result has three states: a value is final for the caller, even when it is false, and none
// lets the strip's own keys and typing have the press.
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
        // Swallowed here, or the space would be typed into the search. Acting on repeats would
        // flicker the preview open and shut while the key is held.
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
    // Tests whether there is a result, not whether it is true: a false for Return with Command
    // must leave here too.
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
        return true;
    // Unlike Backspace, this key skips clipDelete, so neither search text nor the time guard holds
    // it back.
    case Qt::Key_Delete:
        context.deleteEffectiveSelection(option);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = press.key == Qt::Key_Left ? -1 : 1;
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

// Each press takes back one thing, in this order: the multiple selection, the search text, the
// filter, then the bar itself.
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
        context.setSearchClearedAt(now());
        return;
    }
    if (!(store.searchFilter() == ClipSearchFilter{})) {
        store.setSearchFilter(ClipSearchFilter{});
        return;
    }
    context.hideBar();
}

bool BarKeyHandler::clipDelete(const BarKeyPress& press) {
    const bool option = press.modifiers & Qt::AltModifier;
    if (press.modifiers & Qt::ControlModifier) {
        context.deleteEffectiveSelection(option);
        return true;
    }
    // Comes after the Command check, so Command-Backspace deletes clips even while there is search
    // text.
    if (!store.searchText().isEmpty()) {
        return searchEdit();
    }
    // A held Delete, or one right after the search was emptied, was meant for the search text.
    const double sinceCleared = now().secondsSinceReferenceDate - context.searchClearedAt().secondsSinceReferenceDate;
    // With the search emptied at 10.0 s, a press at 10.4 s is only swallowed, and one at 10.7 s
    // deletes.
    if (!press.isAutoRepeat && sinceCleared > deleteGuardSeconds) {
        context.deleteEffectiveSelection(option);
    }
    return true;
}

bool BarKeyHandler::browserKey(const QKeyEvent& event, const BarKeyPress& press) {
    if (const std::optional<bool> result = sharedKey(press)) {
        return *result;
    }
    const Qt::KeyboardModifiers modifiers = press.modifiers;
    const bool command = modifiers & Qt::ControlModifier;
    switch (press.key) {
    case Qt::Key_A:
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
        // Backspace only edits the search here; it is swallowed when there is no text to shorten.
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
    // Nothing focused and a focused ID that has left the list both give -1, and either arrow then
    // starts at the first entry.
    const qsizetype index = focused ? pages.indexOf(*focused) : -1;
    if (index < 0) {
        context.browserSelect(pages.first(), false);
        return;
    }
    // Stops at the ends without wrapping: with 5 entries, index 4 and step 1 give 5, clamped to 4.
    const qsizetype wanted = std::clamp<qsizetype>(index + step, 0, pages.size() - 1);
    context.browserSelect(pages.at(wanted), false);
}

void BarKeyHandler::browserEscape() {
    if (context.browserSelectedCount() >= 2) {
        context.browserSelectFirst();
    } else if (!store.searchText().isEmpty()) {
        context.clearBarSearch();
    } else {
        context.hideBar();
    }
}

bool BarKeyHandler::searchEdit() {
    store.setBarInputMode(BarInputMode::search);
    // The field, now holding the keyboard with the caret at the end, deletes the character itself.
    if (context.focusSearchAtEnd()) {
        return false;
    }
    const QString text = droppingLastCharacter(store.searchText());
    context.updateBarSearchText(text);
    // Only the deletion that empties the text starts the guard time, so the next Backspace in a
    // quick series spares the clips.
    if (text.isEmpty()) {
        context.setSearchClearedAt(now());
    }
    return true;
}

bool BarKeyHandler::typingRule(const QKeyEvent& event) {
    if (!isPrintableTextIntent(event)) {
        return false;
    }
    store.setBarInputMode(BarInputMode::search);
    // The key goes on to the search field, which types it.
    if (context.focusSearchAtEnd()) {
        return false;
    }
    // Without the field, characters are appended to the end of the text. A printable key that
    // yields none is still swallowed.
    if (const std::optional<QString> characters = fallbackSearchCharacters(event)) {
        context.updateBarSearchText(store.searchText() + *characters);
    }
    return true;
}
