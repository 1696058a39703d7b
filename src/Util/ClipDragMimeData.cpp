#include "ClipDragMimeData.h"

#include "FileAccessLease.h"

ClipDragMimeData::~ClipDragMimeData() {
    if (m_lease) {
        m_lease->end();
    }
}
