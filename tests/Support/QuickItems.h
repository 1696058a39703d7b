#pragma once

#include <QPoint>
#include <QQuickItem>
#include <QString>
#include <functional>

// Which items a search by object name may return.
enum class ItemVisibility { any, shownOnly };

// The first item at or below `root` that `wanted` accepts. The search follows the visual tree,
// since a repeater's delegates are not its children in the object tree.
inline QQuickItem* findItemWhere(QQuickItem* root, const std::function<bool(const QQuickItem*)>& wanted) {
    if (!root || wanted(root)) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItemWhere(child, wanted)) {
            return found;
        }
    }
    return nullptr;
}

inline QQuickItem* findItem(QQuickItem* root, const QString& objectName, ItemVisibility which = ItemVisibility::any) {
    return findItemWhere(root, [&](const QQuickItem* item) {
        return item->objectName() == objectName && (which == ItemVisibility::any || item->isVisible());
    });
}

// An item's centre inside its window; (-1, -1) for no item.
inline QPoint sceneCentre(const QQuickItem* item) {
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint(-1, -1);
}

// An item's centre on the screen; a null point for no item.
inline QPoint screenCentre(const QQuickItem* item) {
    return item ? item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
}
