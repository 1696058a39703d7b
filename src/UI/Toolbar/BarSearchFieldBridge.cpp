/*
 * Moves the keyboard to and from the search field while keeping the user's selection across the
 * gap. The selection is recorded before focus is dropped and put back after it is regained. The
 * field is held weakly and the saved range is kept apart from it, so a replacement field can pick
 * it up.
 */
#include "UI/Toolbar/BarSearchFieldBridge.h"

#include <QQuickWindow>
#include <algorithm>

BarSearchFieldBridge::BarSearchFieldBridge(QObject* parent) : QObject(parent) {}

void BarSearchFieldBridge::releaseField(BarSearchFieldEditor* field) {
    if (m_field == field)
        m_field = nullptr;
}

bool BarSearchFieldBridge::focusPreservingSelection() {
    if (!m_field || !m_field->hasWindow())
        return false;
    if (m_field->isFirstResponder())
        return true;
    if (!m_field->makeFirstResponder())
        return false;
    const int length = int(m_field->text().size());
    if (!m_savedSelection) {
        m_field->setSelectedRange({length, 0});
    } else {
        // The text may have shrunk since: a saved {8, 4} becomes {8, 2} in 10 units of text and
        // {5, 0} in 5.
        const int location = std::clamp(m_savedSelection->location, 0, length);
        const int selected = std::clamp(m_savedSelection->length, 0, length - location);
        m_field->setSelectedRange({location, selected});
    }
    return true;
}

void BarSearchFieldBridge::rememberSelection() {
    if (!m_field || m_field->hasMarkedText())
        return;
    m_savedSelection = m_field->selectedRange();
}

void BarSearchFieldBridge::resign() {
    if (!m_field || !m_field->isFirstResponder())
        return;
    rememberSelection();
    m_field->clearFirstResponder();
}

bool BarSearchFieldBridge::ownsFocus(QQuickWindow* window) const {
    return window && m_field && m_field->window() == window && m_field->isFirstResponder();
}
