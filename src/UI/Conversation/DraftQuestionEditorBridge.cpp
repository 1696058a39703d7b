/*
 * Gives the question editor its initial keyboard focus: a new editor and an activated window both
 * end in the same deferred check, so whichever comes last succeeds.
 */
#include "UI/Conversation/DraftQuestionEditorBridge.h"

#include <QQuickWindow>
#include <QTimer>

void DraftQuestionEditorBridge::setEditor(QQuickItem* editor) {
    if (m_editor == editor) {
        return;
    }
    m_editor = editor;
    Q_EMIT editorChanged();
    requestInitialFocus();
}

void DraftQuestionEditorBridge::requestInitialFocus() {
    if (!m_initialFocusPending) {
        return;
    }
    QTimer::singleShot(0, this, [this] { focusInitiallyIfReady(); });
}

void DraftQuestionEditorBridge::focusInitiallyIfReady() {
    if (!m_initialFocusPending || !m_editor || !m_editor->window() || !m_editor->window()->isActive()) {
        return;
    }
    takeFocus();
}

void DraftQuestionEditorBridge::focusEditor() {
    if (m_editor && m_editor->window()) {
        takeFocus();
    }
}

bool DraftQuestionEditorBridge::takeFocus() {
    m_editor->forceActiveFocus(Qt::OtherFocusReason);
    // The request is spent only when the focus really arrived; otherwise it stays pending and the
    // next activation tries again.
    if (!m_editor->hasActiveFocus()) {
        return false;
    }
    m_initialFocusPending = false;
    return true;
}
