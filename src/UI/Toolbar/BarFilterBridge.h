#pragma once

#include "UI/Toolbar/BarFilterField.h"
#include "UI/Toolbar/BarKeyPress.h"
#include "UI/Toolbar/BarToolbarMenu.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class BarFilterButton;
class QQuickWindow;

// The link between the three filter buttons and the rest of the bar: which filter holds the
// keyboard, whether a filter menu is open, the filters' key table, and the hooks through which
// the bar window controller ties them to the toolbar focus.
class BarFilterBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bar window controller.")
    // The name of the filter whose button holds the keyboard; empty when none does.
    Q_PROPERTY(QString focusedField READ focusedFieldName NOTIFY focusedFieldChanged)
    Q_PROPERTY(bool isMenuTracking READ isMenuTracking NOTIFY isMenuTrackingChanged)
public:
    explicit BarFilterBridge(QObject* parent = nullptr);

    std::optional<BarFilterField> focusedField() const { return m_focusedField; }
    QString focusedFieldName() const { return BarFilterFields::name(m_focusedField); }
    // Every assignment reaches onFocusChanged; observers hear only of changes.
    void setFocusedField(std::optional<BarFilterField> field);
    bool isMenuTracking() const { return m_isMenuTracking; }
    void setMenuTracking(bool tracking);

    std::function<void(std::optional<BarFilterField>)> onFocusChanged;
    std::function<bool(bool backwards)> onTab;
    // The filter menus' environment; unset: the one every menu of the bar uses.
    std::optional<BarToolbarMenu::Environment> menuEnvironment;

    // A new button replaces any earlier one of its field.
    void registerButton(BarFilterButton* button);
    // Leaves a newer button of the same field in place.
    void removeButton(BarFilterButton* button);
    BarFilterButton* button(BarFilterField field) const;

    bool focus(BarFilterField field);
    Q_INVOKABLE bool focusField(const QString& field);
    Q_INVOKABLE void resign();
    // The filter key table; true when the key was consumed.
    bool handleKey(const BarKeyPress& key, QQuickWindow* window);
    // The filter button that holds the keyboard in that window.
    BarFilterButton* firstResponderButton(QQuickWindow* window) const;

Q_SIGNALS:
    void focusedFieldChanged();
    void isMenuTrackingChanged();

private:
    bool focusNeighbour(BarFilterField field, int step);

    std::optional<BarFilterField> m_focusedField;
    bool m_isMenuTracking = false;
    QHash<BarFilterField, QPointer<BarFilterButton>> buttons;
};
