#pragma once

#include "UI/Toolbar/BarFocusRegion.h"

// An icon button of the toolbar row: a focus stop that presses on a click and on Return, keypad
// Enter or Space (once per press; held-key repeats are swallowed). Drawn by
// NativeBarToolbarButton.qml.
class BarToolbarButton : public BarFocusRegion {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY symbolChanged)
    Q_PROPERTY(int side READ side NOTIFY targetChanged)
    Q_PROPERTY(int glyphPointSize READ glyphPointSize NOTIFY targetChanged)
public:
    explicit BarToolbarButton(QQuickItem* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    // 26 points square for New Pinboard, 32 for every other control.
    static int side(BarFocusTarget target) { return target == BarFocusTarget::newPinboard ? 26 : 32; }
    int side() const { return side(target()); }
    static int glyphPointSize(BarFocusTarget target) { return target == BarFocusTarget::newPinboard ? 11 : 14; }
    int glyphPointSize() const { return glyphPointSize(target()); }

    // Takes the keyboard, then reports the press.
    Q_INVOKABLE void press();

Q_SIGNALS:
    void symbolChanged();
    void activated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void takeFocus();

    QString m_symbol;
};
