#pragma once

#include "UI/Toolbar/BarSearchFieldEditor.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickWindow;

// The link to the bar's search field through which the rest of the bar gives it the keyboard
// with the user's last selection back, records that selection, and takes the keyboard away.
// Every operation is a no-op while no field is on screen.
class BarSearchFieldBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bar window controller.")
public:
    explicit BarSearchFieldBridge(QObject* parent = nullptr);

    BarSearchFieldEditor* field() const { return m_field; }
    void setField(BarSearchFieldEditor* field) { m_field = field; }
    // Clears the field only when it is still this one (a rebuilt view may have replaced it).
    void releaseField(BarSearchFieldEditor* field);
    std::optional<BarTextRange> savedSelection() const { return m_savedSelection; }
    void setSavedSelection(BarTextRange range) { m_savedSelection = range; }

    // Gives the field the keyboard with the recorded selection clamped to the current text, or the
    // caret at the end when none was recorded. Leaves an editing field untouched.
    Q_INVOKABLE bool focusPreservingSelection();
    // Records the field's selection unless an input method is composing.
    Q_INVOKABLE void rememberSelection();
    // Records the selection and takes the keyboard from the field, when it has it.
    Q_INVOKABLE void resign();
    // The field holds the keyboard in that window.
    bool ownsFocus(QQuickWindow* window) const;

private:
    QPointer<BarSearchFieldEditor> m_field;
    std::optional<BarTextRange> m_savedSelection;
};
