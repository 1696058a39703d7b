#pragma once

#include "UI/Toolbar/BarFocusTarget.h"
#include "UI/Toolbar/BarKeyPress.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

#include <QQuickWindow>

// The keyboard-focus model of the bar's toolbar: which control holds the keyboard, Tab / Shift-Tab
// and the arrows along the row (wrapping), Esc and Down back to the clip strip, and the control
// that had the keyboard last so Up in the strip can go back there. Controls join with two
// closures; the model never holds a control itself.
class BarToolbarFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the bar window controller.")
    // The name of the control that holds the keyboard; empty while the clip strip has it.
    Q_PROPERTY(QString focusedTarget READ focusedTargetName NOTIFY focusedTargetChanged)
    Q_PROPERTY(bool isMenuTracking READ isMenuTracking WRITE setMenuTracking NOTIFY isMenuTrackingChanged)
public:
    using Focus = std::function<bool()>;
    using OwnsFocus = std::function<bool(QQuickWindow*)>;

    explicit BarToolbarFocus(QObject* parent = nullptr);

    std::optional<BarFocusTarget> focusedTarget() const { return m_focusedTarget; }
    QString focusedTargetName() const { return BarFocusTargets::name(m_focusedTarget); }
    void setFocusedTarget(std::optional<BarFocusTarget> target);
    bool isMenuTracking() const { return m_isMenuTracking; }
    void setMenuTracking(bool tracking);
    BarFocusTarget lastTarget() const { return m_lastTarget; }

    // Replaces any earlier registration of the target. `owner` is null for registrations that
    // belong to no single view.
    void registerTarget(BarFocusTarget target, QObject* owner, Focus focus, OwnsFocus ownsFocus);
    // With an owner, removes the registration only when it is still that owner's.
    void unregisterTarget(BarFocusTarget target, QObject* owner);
    bool isRegistered(BarFocusTarget target) const { return registrations.contains(target); }

    bool focus(BarFocusTarget target);
    Q_INVOKABLE bool focusTarget(const QString& target);
    bool focusRecent();
    void didFocus(std::optional<BarFocusTarget> target);
    std::optional<BarFocusTarget> currentTarget(QQuickWindow* window) const;
    Q_INVOKABLE bool move(int step, QQuickWindow* window);
    // The toolbar's own key table; true when the key was consumed.
    bool handleKey(const BarKeyPress& key, QQuickWindow* window);

Q_SIGNALS:
    void focusedTargetChanged();
    void isMenuTrackingChanged();

private:
    struct Registration {
        QPointer<QObject> owner;
        Focus focus;
        OwnsFocus ownsFocus;
    };

    QList<BarFocusTarget> registeredTargets() const;
    void resignKeyboard(QQuickWindow* window);

    std::optional<BarFocusTarget> m_focusedTarget;
    bool m_isMenuTracking = false;
    BarFocusTarget m_lastTarget = BarFocusTarget::search;
    QHash<BarFocusTarget, Registration> registrations;
};

// Registers a view under a target, owned by the view: focusing makes it its window's active focus
// item; it owns the keyboard when it is that window's active focus item.
void registerToolbarFocus(BarToolbarFocus& model, BarFocusTarget target, QQuickItem* view);
