#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QUuid>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ClipboardStore;

// The rubber-band selection over the empty space of the clip strip, in strip coordinates (origin
// at the strip's visible top left). A press on empty space starts it; past 4 points of movement it
// selects every card the band overlaps, added to the selection at the press when Shift or Ctrl
// was held. A click without a drag restores that selection, so a plain click clears it.
class MarqueeSelection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Clip identifier (upper-case text) → card frame, as the strip publishes them.
    Q_PROPERTY(QVariantMap cardFrames READ cardFramesMap WRITE setCardFramesMap NOTIFY cardFramesChanged)
    Q_PROPERTY(QSizeF bounds READ bounds WRITE setBounds NOTIFY boundsChanged)
    Q_PROPERTY(bool showsBand READ showsBand NOTIFY bandChanged)
    Q_PROPERTY(QRectF band READ band NOTIFY bandChanged)
public:
    // Movement from the press, in points, before the press counts as a drag.
    static constexpr qreal dragThreshold = 4;

    // Without a store the shared one is used.
    explicit MarqueeSelection(ClipboardStore* store = nullptr, QObject* parent = nullptr);

    // The cards whose frames overlap the rectangle spanned by the two points with positive width
    // and height; touching edges and empty rectangles hit nothing.
    static QSet<QUuid> hits(QPointF from, QPointF to, const QHash<QUuid, QRectF>& frames);
    static QRectF spanned(QPointF from, QPointF to);

    const QHash<QUuid, QRectF>& cardFrames() const { return m_cardFrames; }
    void setCardFrames(const QHash<QUuid, QRectF>& frames);
    QVariantMap cardFramesMap() const;
    void setCardFramesMap(const QVariantMap& frames);
    QSizeF bounds() const { return m_bounds; }
    void setBounds(const QSizeF& size);

    // Empty strip space: inside the bounds and outside every card. Presses elsewhere belong to the
    // cards under them. Also the containment test of the view's mouse area.
    Q_INVOKABLE bool contains(const QPointF& point) const;

    // `modifiers` are Qt keyboard modifiers.
    Q_INVOKABLE void press(const QPointF& point, int modifiers);
    Q_INVOKABLE void drag(const QPointF& point);
    Q_INVOKABLE void release(const QPointF& point);
    // The gesture was taken away: ends it with the selection as it stands and no menu.
    Q_INVOKABLE void cancel();
    // A right click on empty strip space.
    Q_INVOKABLE void secondaryPress(const QPointF& point);

    bool isPressed() const { return start.has_value(); }
    bool dragged() const { return m_dragged; }
    bool showsBand() const { return m_dragged && start && end; }
    QRectF band() const { return showsBand() ? spanned(*start, *end) : QRectF(); }

Q_SIGNALS:
    void cardFramesChanged();
    void boundsChanged();
    void bandChanged();
    // The application shows the selection menu at this point, in strip coordinates.
    void showSelectionMenuRequested(const QPointF& point);

private:
    ClipboardStore& store() const;

    ClipboardStore* const m_store;
    QHash<QUuid, QRectF> m_cardFrames;
    QSizeF m_bounds;
    std::optional<QPointF> start;
    std::optional<QPointF> end;
    QSet<QUuid> original;
    bool m_dragged = false;
};
