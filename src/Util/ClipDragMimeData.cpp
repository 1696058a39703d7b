/*
 * Ends the lease on destruction, even if others still share it.
 */
#include "Util/ClipDragMimeData.h"

#include "Util/FileAccessLease.h"

ClipDragMimeData::~ClipDragMimeData() {
    if (m_lease) {
        m_lease->end();
    }
}
