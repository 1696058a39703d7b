/*
 * Ties a QML item's place in the toolbar's focus model to the item's lifetime. QML may assign the
 * properties in any order, so joining waits for componentComplete; after that, a new model is
 * joined as soon as it is set. Focus events then update the model, and a key press is ignored, in
 * Qt's sense, when neither the model nor the handler takes it.
 */
#include "UI/Toolbar/BarFocusRegion.h"

#include "UI/Toolbar/BarKeyPress.h"
#include "UI/Toolbar/BarToolbarFocus.h"

BarFocusRegion::BarFocusRegion(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

BarFocusRegion::~BarFocusRegion() {
    if (m_toolbarFocus && registered)
        m_toolbarFocus->unregisterTarget(m_target, this);
}

void BarFocusRegion::setTargetName(const QString& name) {
    if (const auto target = BarFocusTargets::fromName(name))
        setTarget(*target);
}

void BarFocusRegion::setTarget(BarFocusTarget target) {
    // The model files the registration under m_target, so changing it after joining would leave
    // the destructor asking for the wrong entry.
    if (target == m_target || registered)
        return;
    m_target = target;
    Q_EMIT targetChanged();
}

void BarFocusRegion::setToolbarFocus(BarToolbarFocus* model) {
    if (m_toolbarFocus == model)
        return;
    if (m_toolbarFocus && registered)
        m_toolbarFocus->unregisterTarget(m_target, this);
    registered = false;
    m_toolbarFocus = model;
    if (isComponentComplete())
        registerInModel();
    Q_EMIT toolbarFocusChanged();
}

void BarFocusRegion::setKeyHandler(const QJSValue& handler) {
    if (m_keyHandler.strictlyEquals(handler))
        return;
    m_keyHandler = handler;
    Q_EMIT keyHandlerChanged();
}

void BarFocusRegion::componentComplete() {
    QQuickItem::componentComplete();
    registerInModel();
}

void BarFocusRegion::registerInModel() {
    if (!m_toolbarFocus)
        return;
    registerToolbarFocus(*m_toolbarFocus, m_target, this);
    registered = true;
}

void BarFocusRegion::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    if (m_toolbarFocus)
        m_toolbarFocus->didFocus(m_target);
}

void BarFocusRegion::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    // Another target may already be recorded; only this item's own is cleared.
    if (m_toolbarFocus && m_toolbarFocus->focusedTarget() == m_target)
        m_toolbarFocus->setFocusedTarget(std::nullopt);
}

bool BarFocusRegion::handleKeyFirst(QKeyEvent* event) {
    if (m_toolbarFocus && m_toolbarFocus->handleKey(BarKeyPress::from(*event), window()))
        return true;
    if (m_keyHandler.isCallable()) {
        const BarKeyPress key = BarKeyPress::from(*event);
        const QJSValue result =
            m_keyHandler.call({QJSValue(key.key), QJSValue(int(key.modifiers.toInt())), QJSValue(key.isAutoRepeat)});
        // Follows JavaScript truthiness: a handler that returns nothing gives undefined, so the
        // key counts as not consumed.
        return result.toBool();
    }
    return false;
}

void BarFocusRegion::keyPressEvent(QKeyEvent* event) {
    if (handleKeyFirst(event))
        event->accept();
    else
        event->ignore();
}
