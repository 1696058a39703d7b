#pragma once

#include "UI/Toolbar/BarFocusTarget.h"

#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "UI/Toolbar/BarToolbarFocus.h"

// An invisible focus stop of the toolbar row. It joins the focus model under its target, keeps
// the model's focused target in step with its own keyboard focus, and passes keys first to the
// model's table, then to `keyHandler` (function(key, modifiers, isAutoRepeat) → bool), then up to
// its parent. It takes no mouse events, so clicks reach the content around it.
class BarFocusRegion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The target's case name: "pinboards", "newPinboard", "more" …
    Q_PROPERTY(QString target READ targetName WRITE setTargetName NOTIFY targetChanged)
    Q_PROPERTY(BarToolbarFocus* toolbarFocus READ toolbarFocus WRITE setToolbarFocus NOTIFY toolbarFocusChanged)
    Q_PROPERTY(QJSValue keyHandler READ keyHandler WRITE setKeyHandler NOTIFY keyHandlerChanged)
public:
    explicit BarFocusRegion(QQuickItem* parent = nullptr);
    ~BarFocusRegion() override;

    BarFocusTarget target() const { return m_target; }
    QString targetName() const { return BarFocusTargets::name(m_target); }
    // Fixed once the item has joined the model.
    void setTarget(BarFocusTarget target);
    void setTargetName(const QString& name);
    BarToolbarFocus* toolbarFocus() const { return m_toolbarFocus; }
    void setToolbarFocus(BarToolbarFocus* model);
    QJSValue keyHandler() const { return m_keyHandler; }
    void setKeyHandler(const QJSValue& handler);

Q_SIGNALS:
    void targetChanged();
    void toolbarFocusChanged();
    void keyHandlerChanged();

protected:
    void componentComplete() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The model's table, then `keyHandler`; true when either consumed the key.
    bool handleKeyFirst(QKeyEvent* event);

private:
    void registerInModel();

    BarFocusTarget m_target = BarFocusTarget::pinboards;
    QPointer<BarToolbarFocus> m_toolbarFocus;
    QJSValue m_keyHandler;
    bool registered = false;
};
