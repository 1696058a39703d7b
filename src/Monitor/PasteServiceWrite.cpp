/*
 * Writes a clip on the calling turn and picks the identifier that marks its source: the clip's own
 * when non-empty, then this program's, then the fixed fallback.
 */
#include "Monitor/PasteService.h"

#include "Platform/Pasteboard.h"

QString PasteService::sourceMarker(const ClipItem& item) const {
    if (item.sourceBundleID && !item.sourceBundleID->isEmpty()) {
        return *item.sourceBundleID;
    }
    return env.ownBundleID.value_or(fallbackBundleID);
}

int PasteService::copyPrepared(const ClipItem& item, PasteFormat format, Pasteboard& pasteboard,
                               const std::optional<QList<QUrl>>& fileURLs) {
    // A preparation still running must not write over this later copy.
    advancePasteGeneration();
    // Without forms the pasteboard is left alone, though the advance above has already made
    // waiting pastes give up.
    if (const auto forms = formsOf(item, format, fileURLs).make()) {
        pasteboard.write(*forms);
    }
    return pasteboard.changeCount();
}
