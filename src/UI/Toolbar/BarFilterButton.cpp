/*
 * Connects one filter's options to a pop-up menu and to the bridge that tracks the keyboard for
 * the filters. A button is registered with its bridge under its field once QML has finished
 * building it, and is taken out before the field or bridge changes or the button dies. A click, or
 * a key routed through the bridge, leads to presentMenu, whose result passes through
 * selectMenuItem to the `selected` signal. The bridge's menu tracking flag keeps a second menu
 * from opening meanwhile.
 */
#include "UI/Toolbar/BarFilterButton.h"

#include "Models/UnicodeText.h"
#include "UI/Toolbar/BarFilterBridge.h"
#include "UI/Toolbar/BarKeyPress.h"
#include "UI/Toolbar/BarToolbarMenu.h"

#include <QMenu>
#include <QQuickWindow>

BarFilterButton::BarFilterButton(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

BarFilterButton::~BarFilterButton() {
    if (m_bridge)
        m_bridge->removeButton(this);
}

void BarFilterButton::setFieldName(const QString& name) {
    // An unknown name leaves the field as it is and signals nothing.
    if (const auto field = BarFilterFields::fromName(name))
        setField(*field);
}

void BarFilterButton::setField(BarFilterField field) {
    if (field == m_field)
        return;
    // Must run while m_field still holds the old value, because the bridge looks the button up by
    // its field. After a change from type to date it would search the date slot and leave this
    // button under type.
    if (m_bridge)
        m_bridge->removeButton(this);
    m_field = field;
    // While QML is still setting properties, m_field may only hold its default, type. Registering
    // then could push the real type button out of its slot; componentComplete registers instead.
    if (m_bridge && isComponentComplete())
        m_bridge->registerButton(this);
    Q_EMIT fieldChanged();
}

void BarFilterButton::setBridge(BarFilterBridge* bridge) {
    if (m_bridge == bridge)
        return;
    if (m_bridge)
        m_bridge->removeButton(this);
    m_bridge = bridge;
    if (m_bridge && isComponentComplete())
        m_bridge->registerButton(this);
    Q_EMIT bridgeChanged();
}

void BarFilterButton::componentComplete() {
    QQuickItem::componentComplete();
    if (m_bridge)
        m_bridge->registerButton(this);
}

void BarFilterButton::setTitle(const QString& title) {
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
    // The accessibility value falls back to the title, so a new title can change it too.
    Q_EMIT accessibilityValueChanged();
}

void BarFilterButton::setOptions(const QList<BarFilterOption>& options) {
    if (m_options == options)
        return;
    m_options = options;
    Q_EMIT optionsChanged();
    Q_EMIT accessibilityValueChanged();
}

void BarFilterButton::setSelectedID(const QString& id) {
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
    Q_EMIT accessibilityValueChanged();
}

void BarFilterButton::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
}

QString BarFilterButton::accessibilityValue() const {
    for (const BarFilterOption& option : m_options) {
        if (UnicodeText::equal(option.id, m_selectedID))
            return option.title;
    }
    return m_title;
}

std::unique_ptr<QMenu> BarFilterButton::buildMenu(const QList<BarFilterOption>& options, const QString& selectedID) {
    auto menu = std::make_unique<QMenu>();
    for (const BarFilterOption& option : options) {
        // Titles are shown as written: an ampersand in an application name is no mnemonic.
        QString text = option.title;
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction* action = menu->addAction(text);
        action->setData(option.id);
        action->setCheckable(true);
        action->setChecked(UnicodeText::equal(option.id, selectedID));
    }
    return menu;
}

void BarFilterButton::presentMenu() {
    if (!m_bridge || !window() || m_options.isEmpty() || m_bridge->isMenuTracking())
        return;
    // The button and the bridge may both be gone by the time the menu closes, so each is checked
    // through a guarded pointer before it is used again.
    const QPointer<BarFilterBridge> bridge = m_bridge;
    const QPointer<BarFilterButton> self = this;
    bridge->focus(m_field);

    const auto menu = buildMenu(m_options, m_selectedID);
    QAction* at = nullptr;
    // The first checked item is handed to the menu call; it stays null when the current identifier
    // matches no option.
    for (QAction* action : menu->actions()) {
        if (action->isChecked()) {
            at = action;
            break;
        }
    }
    bridge->setMenuTracking(true);
    QAction* chosen = BarToolbarMenu::run(*menu, mapToGlobal(QPointF(0, height() + 4)).toPoint(), at,
                                          bridge->menuEnvironment.value_or(BarToolbarMenu::environment()));
    const QString chosenID = chosen ? chosen->data().toString() : QString();
    // Reset before the check on the button: if only the button has gone, a flag left on would
    // block the keys and menus of the other filters.
    if (bridge)
        bridge->setMenuTracking(false);
    if (!self)
        return;
    // Tests the action and not its identifier, since an empty identifier is a real choice (no
    // filter) while a null action means nothing was chosen. Handlers of `selected` may delete the
    // button, hence the second check below.
    if (chosen)
        selectMenuItem(chosenID);
    // Given now, the focus becomes the keyboard's once the bar is active again; hiding clears it.
    if (self && bridge && window())
        bridge->focus(m_field);
}

void BarFilterButton::selectMenuItem(const QString& id) {
    if (UnicodeText::equal(id, m_selectedID))
        return;
    // Set first, so that handlers of `selected` already read the new choice.
    setSelectedID(id);
    Q_EMIT selected(id);
}

void BarFilterButton::focusInEvent(QFocusEvent* event) {
    QQuickItem::focusInEvent(event);
    if (m_bridge)
        m_bridge->setFocusedField(m_field);
}

void BarFilterButton::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    // Gives up only its own claim; if the bridge already names another field, that one stays.
    if (m_bridge && m_bridge->focusedField() == m_field)
        m_bridge->setFocusedField(std::nullopt);
}

void BarFilterButton::keyPressEvent(QKeyEvent* event) {
    if (m_bridge && m_bridge->handleKey(BarKeyPress::from(*event), window()))
        event->accept();
    else
        event->ignore();
}

void BarFilterButton::mousePressEvent(QMouseEvent* event) {
    // Accepted before the menu opens, because presentMenu returns only after it has closed, when
    // this button may no longer exist.
    event->accept();
    presentMenu();
}
