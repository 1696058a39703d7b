/*
 * Turns a pointer gesture over the strip into selection changes in the clipboard store. press
 * records the start point and the selection to keep, drag rebuilds the selection from the fixed
 * start, the current end and the published card frames, and release or cancel ends the gesture. An
 * engaged start marks a running gesture: without it drag, release and cancel do nothing. Points,
 * frames and bounds are compared directly, so they must share one coordinate space.
 */
#include "UI/Strip/MarqueeSelection.h"

#include "Models/UuidText.h"
#include "Store/ClipboardStore.h"

#include <QLineF>
#include <algorithm>

MarqueeSelection::MarqueeSelection(ClipboardStore* store, QObject* parent) : QObject(parent), m_store(store) {}

ClipboardStore& MarqueeSelection::store() const {
    return m_store ? *m_store : ClipboardStore::shared();
}

QRectF MarqueeSelection::spanned(QPointF from, QPointF to) {
    return QRectF(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
                  std::abs(to.y() - from.y()));
}

QSet<QUuid> MarqueeSelection::hits(QPointF from, QPointF to, const QHash<QUuid, QRectF>& frames) {
    const QRectF band = spanned(from, to);
    QSet<QUuid> found;
    // The negated comparisons also turn away NaN. A drag from (10, 10) to (60, 10) has height 0
    // and hits nothing.
    if (!(band.width() > 0) || !(band.height() > 0))
        return found;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        const QRectF frame = it.value().normalized();
        // Smaller right edge minus larger left edge: a band over 10..60 and a card over 50..150
        // overlap by 10, while a card starting at 60 gives 0 and is missed.
        const qreal width = std::min(band.right(), frame.right()) - std::max(band.left(), frame.left());
        const qreal height = std::min(band.bottom(), frame.bottom()) - std::max(band.top(), frame.top());
        if (width > 0 && height > 0)
            found.insert(it.key());
    }
    return found;
}

void MarqueeSelection::setCardFrames(const QHash<QUuid, QRectF>& frames) {
    if (m_cardFrames == frames)
        return;
    m_cardFrames = frames;
    Q_EMIT cardFramesChanged();
}

QVariantMap MarqueeSelection::cardFramesMap() const {
    QVariantMap map;
    for (auto it = m_cardFrames.cbegin(); it != m_cardFrames.cend(); ++it)
        map.insert(UuidText::format(it.key()), it.value());
    return map;
}

void MarqueeSelection::setCardFramesMap(const QVariantMap& frames) {
    QHash<QUuid, QRectF> parsed;
    for (auto it = frames.cbegin(); it != frames.cend(); ++it) {
        const auto id = UuidText::parse(it.key());
        if (id && it.value().canConvert<QRectF>())
            parsed.insert(*id, it.value().toRectF());
    }
    setCardFrames(parsed);
}

void MarqueeSelection::setBounds(const QSizeF& size) {
    if (m_bounds == size)
        return;
    m_bounds = size;
    Q_EMIT boundsChanged();
}

bool MarqueeSelection::contains(const QPointF& point) const {
    if (!QRectF(QPointF(0, 0), m_bounds).contains(point))
        return false;
    return std::none_of(m_cardFrames.cbegin(), m_cardFrames.cend(),
                        [&point](const QRectF& frame) { return frame.normalized().contains(point); });
}

void MarqueeSelection::press(const QPointF& point, int modifiers) {
    const auto held = Qt::KeyboardModifiers::fromInt(modifiers);
    start = point;
    end = point;
    // release and cancel leave this flag as it was, so a new press has to clear it before drag can
    // test the threshold again.
    m_dragged = false;
    // Ctrl is the Command key of the bar's selection rules.
    original = held & (Qt::ShiftModifier | Qt::ControlModifier) ? store().effectiveSelectionIDs() : QSet<QUuid>();
    Q_EMIT bandChanged();
}

void MarqueeSelection::drag(const QPointF& point) {
    if (!start)
        return;
    if (!m_dragged) {
        // Tested only until it is passed once, so moving back near the start later still updates
        // the band. From (10, 10), a move to (13, 12) is about 3.6 long and ignored.
        if (QLineF(*start, point).length() < dragThreshold)
            return;
        m_dragged = true;
    }
    // A default QSizeF is -1 by -1; raising the upper limit to 0 keeps the range valid for
    // std::clamp.
    end = QPointF(std::clamp(point.x(), qreal(0), std::max(m_bounds.width(), qreal(0))),
                  std::clamp(point.y(), qreal(0), std::max(m_bounds.height(), qreal(0))));
    store().setSelectionIsDragging(true);
    // Built from the selection at the press, not the current one, so cards the band has left drop
    // out again.
    store().replaceSelection(original | hits(*start, *end, m_cardFrames));
    Q_EMIT bandChanged();
}

void MarqueeSelection::release(const QPointF& point) {
    if (!start)
        return;
    const bool wasDragged = m_dragged;
    start.reset();
    end.reset();
    store().setSelectionIsDragging(false);
    Q_EMIT bandChanged();
    if (!wasDragged) {
        store().replaceSelection(original);
        return;
    }
    if (!store().effectiveSelectionIDs().isEmpty())
        Q_EMIT showSelectionMenuRequested(point);
}

void MarqueeSelection::cancel() {
    if (!start)
        return;
    // Reset before bandChanged goes out, so a listener that reads showsBand finds no band.
    start.reset();
    end.reset();
    store().setSelectionIsDragging(false);
    Q_EMIT bandChanged();
}

void MarqueeSelection::secondaryPress(const QPointF& point) {
    Q_EMIT showSelectionMenuRequested(point);
}
