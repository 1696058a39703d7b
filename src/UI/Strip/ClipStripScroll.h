#pragma once

#include <QHash>
#include <QRectF>
#include <QUuid>
#include <optional>

// How the clip strip follows the keyboard selection: a card wholly in view stays where it is;
// otherwise the strip scrolls to its start or end for the first or last clip (padding included),
// else the least distance that brings the card into view.
namespace ClipStripScroll {

enum class Action { none, toStart, toEnd, toCard };

// `frames` are the cards laid out now, in the strip's coordinates (0 at its left edge); a card
// without a frame counts as out of view. A width that is not a positive finite number scrolls nothing.
Action scrollToSelected(const QUuid& id, const QHash<QUuid, QRectF>& frames, double width,
                        const std::optional<QUuid>& firstID, const std::optional<QUuid>& lastID);

} // namespace ClipStripScroll
