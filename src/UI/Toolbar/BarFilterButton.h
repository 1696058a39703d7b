#pragma once

#include "UI/Toolbar/BarFilterField.h"
#include "UI/Toolbar/BarFilterOption.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "UI/Toolbar/BarFilterBridge.h"
class QMenu;

// A filter button of the bar's toolbar: holds its options and current choice, opens a pop-up
// menu of them on a click or on Return, keypad Enter and Space, and reports a different choice
// through `selected`. Keys go to the bridge's filter table. Drawn by NativeBarFilterButton.qml.
class BarFilterButton : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // "type", "source" or "date".
    Q_PROPERTY(QString field READ fieldName WRITE setFieldName NOTIFY fieldChanged)
    Q_PROPERTY(BarFilterBridge* bridge READ bridge WRITE setBridge NOTIFY bridgeChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // A list of {id, title} maps.
    Q_PROPERTY(QVariantList options READ optionsList WRITE setOptionsList NOTIFY optionsChanged)
    Q_PROPERTY(QString selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    // The title of the current option, or the button title when the identifier names none.
    Q_PROPERTY(QString accessibilityValue READ accessibilityValue NOTIFY accessibilityValueChanged)
public:
    explicit BarFilterButton(QQuickItem* parent = nullptr);
    ~BarFilterButton() override;

    BarFilterField field() const { return m_field; }
    void setField(BarFilterField field);
    QString fieldName() const { return BarFilterFields::name(m_field); }
    void setFieldName(const QString& name);
    BarFilterBridge* bridge() const { return m_bridge; }
    void setBridge(BarFilterBridge* bridge);
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QList<BarFilterOption> options() const { return m_options; }
    void setOptions(const QList<BarFilterOption>& options);
    QVariantList optionsList() const { return BarFilterOption::toVariantList(m_options); }
    void setOptionsList(const QVariantList& list) { setOptions(BarFilterOption::fromVariantList(list)); }
    QString selectedID() const { return m_selectedID; }
    void setSelectedID(const QString& id);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QString accessibilityValue() const;

    // The menu of the options: one checkable item per option, the current one checked, each
    // carrying its identifier as data.
    static std::unique_ptr<QMenu> buildMenu(const QList<BarFilterOption>& options, const QString& selectedID);
    // Opens the menu below the button and applies the choice; returns when the menu has closed.
    Q_INVOKABLE void presentMenu();
    // A chosen menu item: reported only when it differs from the current choice.
    void selectMenuItem(const QString& id);

Q_SIGNALS:
    void fieldChanged();
    void bridgeChanged();
    void titleChanged();
    void optionsChanged();
    void selectedIDChanged();
    void activeChanged();
    void accessibilityValueChanged();
    void selected(const QString& id);

protected:
    void componentComplete() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    BarFilterField m_field = BarFilterField::type;
    QPointer<BarFilterBridge> m_bridge;
    QString m_title;
    QList<BarFilterOption> m_options;
    QString m_selectedID;
    bool m_active = false;
};
