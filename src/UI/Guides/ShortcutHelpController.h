#pragma once

#include "Util/KeyboardLossGrace.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>

class QQuickItem;
class QQuickWindow;

// The shortcut guide: a frameless tool window standing above the footer's help button (a popup
// inside the bar's window would be cut off by it). It closes on Escape, on its close button, when
// it loses the keyboard for good and when the bar goes away; while it is open the bar does not hide itself.
class ShortcutHelpController : public QObject {
    Q_OBJECT
public:
    static constexpr int width = 350;
    // Between the window's bottom edge and the button's top.
    static constexpr int gap = 6;

    struct Hooks {
        // Follows whether the guide is open.
        std::function<void(bool)> setPresented;
        // The close action gives the keyboard back to a bar that is up.
        std::function<void()> focusBar;
    };

    explicit ShortcutHelpController(Hooks hooks, QObject* parent = nullptr);
    ~ShortcutHelpController() override;

    void present(QQuickItem* anchor);
    // Escape and the close button: the bar takes the keyboard back, then the guide closes.
    Q_INVOKABLE void closeFromGuide();
    void close();
    bool isOpen() const { return open; }
    QQuickWindow* window() const;

    // The guide's frame above a button at `button` (global), kept inside `available`.
    static QRect frame(const QRect& button, const QSize& size, const QRect& available);

private:
    void load();

    Hooks hooks;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickWindow> barWindow;
    QMetaObject::Connection barVisibility;
    bool open = false;
    // A loss of the keyboard counts only once the guide has had it since it was presented.
    bool activeSincePresented = false;
    KeyboardLossGrace keyLoss;
};
