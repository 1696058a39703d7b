/*
 * Decides how the strip scrolls to the selected card: not at all when the width is unusable or the
 * card is fully in view, otherwise to either end or just to the card.
 */
#include "UI/Strip/ClipStripScroll.h"

#include <cmath>

namespace ClipStripScroll {

Action scrollToSelected(const QUuid& id, const QHash<QUuid, QRectF>& frames, double width,
                        const std::optional<QUuid>& firstID, const std::optional<QUuid>& lastID) {
    if (!std::isfinite(width) || width <= 0) {
        return Action::none;
    }
    const auto frame = frames.constFind(id);
    // A card without a frame counts as out of view.
    if (frame != frames.cend() && frame->left() >= 0 && frame->right() <= width) {
        return Action::none;
    }
    // A lone clip is both first and last; the start wins.
    if (firstID == id) {
        return Action::toStart;
    }
    if (lastID == id) {
        return Action::toEnd;
    }
    return Action::toCard;
}

} // namespace ClipStripScroll
