/*
 * Stores the latest window and anchor and counts the calls; nothing is displayed and no signal is
 * emitted here.
 */
#include "Platform/Offline/RecordingSharePicker.h"

RecordingSharePicker::RecordingSharePicker(QVariantList items, QObject* parent)
    : SharePicker(parent), m_items(std::move(items)) {}

void RecordingSharePicker::show(QWindow* window, const QRect& anchor) {
    ++m_showCount;
    m_window = window;
    m_anchor = anchor;
}
