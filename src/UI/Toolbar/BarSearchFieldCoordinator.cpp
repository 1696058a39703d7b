/*
 * Sits between a QML text input and the bar, reaching the input's text and selection through
 * properties looked up by name. Bound text flows into the input, its edits flow out as signals,
 * and a key is first mapped to a command, then performed or declined. It offers itself to the
 * bridge once both bridge and input are set, in either order, and withdraws when the bridge
 * changes or it is destroyed.
 */
#include "UI/Toolbar/BarSearchFieldCoordinator.h"

#include "Language/Localization.h"
#include "UI/Toolbar/BarFirstResponder.h"

#include <QQuickWindow>

BarSearchFieldCoordinator::BarSearchFieldCoordinator(QObject* parent) : BarSearchFieldEditor(parent) {}

BarSearchFieldCoordinator::~BarSearchFieldCoordinator() {
    if (m_bridge)
        m_bridge->releaseField(this);
}

void BarSearchFieldCoordinator::setFieldItem(QQuickItem* field) {
    if (input == field)
        return;
    input = field;
    if (m_bridge && input)
        m_bridge->setField(this);
    applyBoundText();
    Q_EMIT fieldChanged();
}

void BarSearchFieldCoordinator::setBridge(BarSearchFieldBridge* bridge) {
    if (m_bridge == bridge)
        return;
    if (m_bridge)
        m_bridge->releaseField(this);
    m_bridge = bridge;
    if (m_bridge && input)
        m_bridge->setField(this);
    Q_EMIT bridgeChanged();
}

void BarSearchFieldCoordinator::setBoundText(const QString& text) {
    if (m_boundText == text)
        return;
    m_boundText = text;
    applyBoundText();
    Q_EMIT boundTextChanged();
}

void BarSearchFieldCoordinator::applyBoundText() {
    if (!input || hasMarkedText())
        return;
    // When the bound text only echoes what the input already shows, nothing is written.
    if (text() != m_boundText)
        setText(m_boundText);
}

// Depends on the key alone; whether the command applies to the current text and selection is left
// to perform.
BarSearchFieldCoordinator::Command BarSearchFieldCoordinator::command(const BarKeyPress& key) {
    // Keypad Enter carries KeypadModifier, which would otherwise count as a held modifier and turn
    // the key down.
    const Qt::KeyboardModifiers held = key.modifiers & ~Qt::KeypadModifier;
    const bool plain = held == Qt::NoModifier;
    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt-Return is the "ignoring field editor" newline: it submits as well.
        return (held & ~(Qt::ShiftModifier | Qt::AltModifier)) ? Command::none : Command::insertNewline;
    case Qt::Key_Tab:
        if (held & ~Qt::ShiftModifier)
            return Command::none;
        return key.hasShift() ? Command::insertBacktab : Command::insertTab;
    case Qt::Key_Escape:
        return plain ? Command::cancelOperation : Command::none;
    case Qt::Key_Up:
        return plain ? Command::moveUp : Command::none;
    case Qt::Key_Down:
        return plain ? Command::moveDown : Command::none;
    case Qt::Key_Left:
        return plain ? Command::moveLeft : Command::none;
    case Qt::Key_Right:
        return plain ? Command::moveRight : Command::none;
    default:
        return Command::none;
    }
}

// False leaves the key to the input. Where the selection is recorded, that comes before the
// signal, so the record is in place whatever the listeners do with the focus.
bool BarSearchFieldCoordinator::perform(Command command) {
    if (command == Command::none || hasMarkedText())
        return false;
    const BarTextRange selection = selectedRange();
    switch (command) {
    case Command::insertNewline:
        Q_EMIT submitted();
        return true;
    case Command::insertTab:
    case Command::insertBacktab:
        rememberSelection();
        Q_EMIT tabbed(command == Command::insertBacktab);
        return true;
    case Command::cancelOperation:
        Q_EMIT cancelled();
        return true;
    // Swallowed without a signal, so the input does not act on a plain Up.
    case Command::moveUp:
        return true;
    case Command::moveDown:
        rememberSelection();
        Q_EMIT returnToClips();
        return true;
    case Command::moveLeft:
        // Left leaves the field only from a bare caret at 0; otherwise the input moves the caret
        // or collapses the selection itself.
        if (selection.length != 0 || selection.location != 0)
            return false;
        rememberSelection();
        Q_EMIT tabbed(true);
        return true;
    case Command::moveRight:
        // In "abcd" the caret {4, 0} tabs forward, while {2, 0} and the selection {1, 3} stay with
        // the input.
        if (selection.length != 0 || selection.location != int(text().size()))
            return false;
        rememberSelection();
        Q_EMIT tabbed(false);
        return true;
    case Command::none:
        break;
    }
    return false;
}

bool BarSearchFieldCoordinator::handleKey(int key, int modifiers) {
    // Goes through make, so a Backtab from QML becomes Tab with Shift and ends up as
    // insertBacktab.
    return perform(command(BarKeyPress::make(key, Qt::KeyboardModifiers(modifiers))));
}

void BarSearchFieldCoordinator::fieldTextEdited(const QString& text) {
    // m_boundText is updated before applyBoundText writes, so a report caused by that write
    // compares equal and is not sent back out.
    if (text != m_boundText)
        Q_EMIT textEdited(text);
}

void BarSearchFieldCoordinator::editingChanged(bool editing) {
    if (editing) {
        Q_EMIT began();
        return;
    }
    // The selection as editing ends, so the next focus puts it back.
    rememberSelection();
    Q_EMIT ended();
}

QString BarSearchFieldCoordinator::accessibilityName(const QString& label) {
    return label.isEmpty() ? localized(QStringLiteral("Search Clipboard")) : label;
}

void BarSearchFieldCoordinator::rememberSelection() {
    // The bridge reads from its own field, so without this check another coordinator's selection
    // could be recorded.
    if (m_bridge && m_bridge->field() == this)
        m_bridge->rememberSelection();
}

QQuickWindow* BarSearchFieldCoordinator::window() const {
    return input ? input->window() : nullptr;
}

bool BarSearchFieldCoordinator::isFirstResponder() const {
    return BarFirstResponder::isFirstResponder(input);
}

bool BarSearchFieldCoordinator::makeFirstResponder() {
    return BarFirstResponder::make(input);
}

void BarSearchFieldCoordinator::clearFirstResponder() {
    BarFirstResponder::clear(window());
}

QString BarSearchFieldCoordinator::text() const {
    return input ? input->property("text").toString() : QString();
}

void BarSearchFieldCoordinator::setText(const QString& text) {
    if (input)
        input->setProperty("text", text);
}

BarTextRange BarSearchFieldCoordinator::selectedRange() const {
    if (!input)
        return {};
    const int start = input->property("selectionStart").toInt();
    const int end = input->property("selectionEnd").toInt();
    // The input gives two positions, the range a start and a length: 2 and 5 become {2, 3}.
    return {start, end - start};
}

void BarSearchFieldCoordinator::setSelectedRange(BarTextRange range) {
    if (!input)
        return;
    // select wants an end position, so {2, 3} becomes select(2, 5), and a zero length just places
    // the caret. TextInput ignores positions outside its text, so the range must already fit.
    QMetaObject::invokeMethod(input, "select", Q_ARG(int, range.location), Q_ARG(int, range.location + range.length));
}

bool BarSearchFieldCoordinator::hasMarkedText() const {
    return input && !input->property("preeditText").toString().isEmpty();
}
