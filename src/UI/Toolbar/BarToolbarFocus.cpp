/*
 * Keeps a table of focus targets, each with one closure that gives its control the keyboard and
 * one that tells whether it has it. Navigation asks the closures where the keyboard is, while
 * m_focusedTarget is the copy that observers are notified about. A successful move or focus ends
 * in didFocus, which also remembers the target for focusRecent. Keys enter through handleKey,
 * where false leaves the key to the caller.
 */
#include "UI/Toolbar/BarToolbarFocus.h"

#include "UI/Toolbar/BarFirstResponder.h"

#include <QQuickItem>
#include <QQuickWindow>

BarToolbarFocus::BarToolbarFocus(QObject* parent) : QObject(parent) {}

void BarToolbarFocus::setFocusedTarget(std::optional<BarFocusTarget> target) {
    if (m_focusedTarget == target)
        return;
    m_focusedTarget = target;
    Q_EMIT focusedTargetChanged();
}

void BarToolbarFocus::setMenuTracking(bool tracking) {
    if (m_isMenuTracking == tracking)
        return;
    m_isMenuTracking = tracking;
    Q_EMIT isMenuTrackingChanged();
}

void BarToolbarFocus::registerTarget(BarFocusTarget target, QObject* owner, Focus focus, OwnsFocus ownsFocus) {
    registrations.insert(target, Registration{owner, std::move(focus), std::move(ownsFocus)});
}

void BarToolbarFocus::unregisterTarget(BarFocusTarget target, QObject* owner) {
    const auto found = registrations.find(target);
    if (found == registrations.end())
        return;
    if (owner) {
        // A newer view under the same target keeps its registration.
        if (!found->owner || found->owner != owner)
            return;
        // Erased before the keyboard is taken away, since that can send the view a focus-out event
        // that calls back into this model.
        registrations.erase(found);
        if (auto* item = qobject_cast<QQuickItem*>(owner); BarFirstResponder::isFirstResponder(item))
            BarFirstResponder::clear(item->window());
    } else {
        registrations.erase(found);
    }
    // m_lastTarget is left alone, so focusRecent works again once the target is registered anew.
    if (m_focusedTarget == target)
        setFocusedTarget(std::nullopt);
}

bool BarToolbarFocus::focus(BarFocusTarget target) {
    const auto found = registrations.constFind(target);
    if (found == registrations.constEnd() || !found->focus)
        return false;
    // Copied: the closure may re-register the target while it runs.
    const Focus focusControl = found->focus;
    if (!focusControl())
        return false;
    didFocus(target);
    return true;
}

bool BarToolbarFocus::focusTarget(const QString& target) {
    const auto value = BarFocusTargets::fromName(target);
    return value && focus(*value);
}

bool BarToolbarFocus::focusRecent() {
    return focus(m_lastTarget);
}

void BarToolbarFocus::didFocus(std::optional<BarFocusTarget> target) {
    setFocusedTarget(target);
    // Kept when the target is null, so there is still a control to go back to.
    if (target)
        m_lastTarget = *target;
}

std::optional<BarFocusTarget> BarToolbarFocus::currentTarget(QQuickWindow* window) const {
    // Goes in row order, not hash order, so the first owner in the row wins.
    for (const BarFocusTarget target : registeredTargets()) {
        const Registration& registration = registrations[target];
        if (registration.ownsFocus && registration.ownsFocus(window))
            return target;
    }
    return std::nullopt;
}

QList<BarFocusTarget> BarToolbarFocus::registeredTargets() const {
    QList<BarFocusTarget> targets;
    for (const BarFocusTarget target : BarFocusTargets::allCases()) {
        if (registrations.contains(target))
            targets.append(target);
    }
    return targets;
}

bool BarToolbarFocus::move(int step, QQuickWindow* window) {
    if (step == 0)
        return false;
    const QList<BarFocusTarget> targets = registeredTargets();
    const qsizetype n = targets.size();
    if (n == 0)
        return false;
    const auto current = currentTarget(window);
    const qsizetype at = current ? targets.indexOf(*current) : -1;
    qsizetype index = 0;
    // Wraps both ways: with n = 4, at = 0 and step = -5, the remainder is -1 and (0 - 1 + 4) % 4 =
    // 3. With no current control, a forward step enters at the first target and a backward one at
    // the last.
    if (at >= 0)
        index = (at + qsizetype(step) % n + n) % n;
    else
        index = step < 0 ? n - 1 : 0;
    const qsizetype direction = step < 0 ? -1 : 1;
    // A control that refuses the keyboard is passed over one place at a time, whatever the size of
    // step; n tries ask each target at most once.
    for (qsizetype tries = 0; tries < n; ++tries) {
        const BarFocusTarget target = targets[index];
        // Looked up again each round, because targets is a snapshot and a closure that just ran
        // may have changed the table.
        const auto found = registrations.constFind(target);
        if (found != registrations.constEnd() && found->focus) {
            const Focus focusControl = found->focus;
            if (focusControl()) {
                didFocus(target);
                return true;
            }
        }
        index = (index + direction + n) % n;
    }
    return false;
}

void BarToolbarFocus::resignKeyboard(QQuickWindow* window) {
    if (window)
        BarFirstResponder::clear(window);
    setFocusedTarget(std::nullopt);
}

bool BarToolbarFocus::handleKey(const BarKeyPress& key, QQuickWindow* window) {
    if (m_isMenuTracking || !key.isKeyDown || key.hasCommandModifier())
        return false;
    const auto current = currentTarget(window);
    // With no current target both flags are false: Left and Right then enter the row, while Up and
    // Down are not consumed.
    const bool inFieldOrTabs = current == BarFocusTarget::pinboards || current == BarFocusTarget::search;
    const bool onControl = current && current != BarFocusTarget::search;
    switch (key.key) {
    case Qt::Key_Tab:
        return move(key.hasShift() ? -1 : 1, window);
    case Qt::Key_Escape:
        resignKeyboard(window);
        return true;
    case Qt::Key_Left:
        return !inFieldOrTabs && move(-1, window);
    case Qt::Key_Right:
        return !inFieldOrTabs && move(1, window);
    case Qt::Key_Down:
        if (!onControl)
            return false;
        resignKeyboard(window);
        return true;
    case Qt::Key_Up:
        // Consumed without moving, so Up goes no further while a control other than search has the
        // keyboard.
        return onControl;
    default:
        return false;
    }
}

void registerToolbarFocus(BarToolbarFocus& model, BarFocusTarget target, QQuickItem* view) {
    // The closures live in the model and may outlast the view; once it is destroyed, both return
    // false.
    QPointer<QQuickItem> weak(view);
    model.registerTarget(
        target, view, [weak] { return weak && BarFirstResponder::make(weak); },
        [weak](QQuickWindow* window) {
            return window && weak && weak->window() == window && window->activeFocusItem() == weak;
        });
}
