#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Links a conversation window to its question editor. The editor takes the keyboard by itself
// once, as soon as the window is active and the editor is in it; after that only an explicit
// focusEditor() moves the keyboard there, so clicking elsewhere and coming back leaves it alone.
class DraftQuestionEditorBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation window")
    Q_PROPERTY(QQuickItem* editor READ editor WRITE setEditor NOTIFY editorChanged)
public:
    using QObject::QObject;

    QQuickItem* editor() const { return m_editor; }
    // A different editor asks for the initial focus.
    void setEditor(QQuickItem* editor);
    bool initialFocusPending() const { return m_initialFocusPending; }

    // On a later turn of the event loop, while the initial focus is pending.
    Q_INVOKABLE void requestInitialFocus();
    // Focuses the editor when it is in the active window; otherwise the request stays pending.
    void focusInitiallyIfReady();
    // Focuses the editor now when it is in a window, active or not.
    Q_INVOKABLE void focusEditor();

Q_SIGNALS:
    void editorChanged();

private:
    bool takeFocus();

    QPointer<QQuickItem> m_editor;
    bool m_initialFocusPending = true;
};
