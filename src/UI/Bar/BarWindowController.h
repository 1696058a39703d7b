#pragma once

#include "UI/Bar/BarPhase.h"
#include "UI/Bar/BarResizeSession.h"
#include "UI/Toolbar/BarFilterBridge.h"
#include "UI/Toolbar/BarSearchFieldBridge.h"
#include "UI/Toolbar/BarToolbarFocus.h"
#include "Util/KeyboardLossGrace.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BarPanel;
class ClipboardStore;
class QKeyEvent;
class QQmlEngine;
class QQuickWindow;
class Settings;

// Owns the Paste Bar's window: places it along the bottom of the screen under the pointer, slides
// the bar view in and out, hides the bar when it loses the keyboard (when the user asked for
// that), applies interactive resizing, and offers the keyboard-focus operations the application
// controller needs. An epoch counter makes the late end of an earlier slide harmless.
class BarWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application controller.")
    Q_PROPERTY(bool searchOwnsFirstResponder READ searchOwnsFirstResponder NOTIFY firstResponderChanged)
    // The bar ignores every click while a modal window of the program is open, and looks it.
    Q_PROPERTY(bool blockedByModal READ blockedByModal NOTIFY blockedByModalChanged)
public:
    struct Hooks {
        // The application's manual auto-hide suppression or its shortcut help is on.
        std::function<bool()> autoHideSuppressed;
        std::function<void()> endBrowserShelf;
        std::function<void()> stopKeyMonitor;
        // The application's command shortcuts; true when the chord was handled.
        std::function<bool(const QKeyEvent&)> handleCommandShortcut;
        // Null: the shared instances.
        Settings* settings = nullptr;
        ClipboardStore* store = nullptr;
    };

    static constexpr int showMilliseconds = 220;
    static constexpr int hideMilliseconds = 160;
    // The fallback for a slide's end that never arrives.
    static constexpr int finishGraceMilliseconds = 50;

    explicit BarWindowController(Hooks hooks,
                                 QUrl contentUrl = QUrl(QStringLiteral("qrc:/Quillfen/UI/Bar/BarView.qml")),
                                 QObject* parent = nullptr);
    ~BarWindowController() override;

    // Reads and compiles the bar's view ahead of the first controller, which then only makes it:
    // done once while the program idles after start, and only while no controller exists.
    static void prepareContent(const QUrl& contentUrl = QUrl(QStringLiteral("qrc:/Quillfen/UI/Bar/BarView.qml")));
    // A view compiled ahead waits for the next controller.
    static bool hasPreparedContent();

    QQuickWindow* window() const;
    // The bar view's root item; null when the content failed to load.
    QQuickItem* barView() const { return root; }
    BarPhase phase() const { return m_phase; }
    int epoch() const { return m_epoch; }
    bool isUp() const { return m_phase.isUp(); }
    std::optional<QRect> targetVisibleFrame() const { return m_targetVisibleFrame; }
    std::optional<BarResizeSession> resizeSession() const { return m_resizeSession; }
    // When the last hide on losing the keyboard began; none since the bar was last shown.
    std::optional<std::chrono::steady_clock::time_point> focusLossHideStartedAt() const {
        return m_focusLossHideStartedAt;
    }

    BarSearchFieldBridge& searchBridge() { return m_searchBridge; }
    BarFilterBridge& filterBridge() { return m_filterBridge; }
    BarToolbarFocus& toolbarFocus() { return m_toolbarFocus; }

    void show();
    void hide();
    // Hides at once, without a slide; pending slide ends become no-ops.
    void forceHide();

    // Gives the keyboard to the last (backwards) or first filter.
    bool focusFilters(bool backwards);
    void setSearchFocused(bool focused);
    bool focusSearchAtEnd();
    bool searchHasMarkedText() const;
    bool isToolbarMenuTracking() const;
    bool filterOwnsKeyboard() const;
    bool searchOwnsFirstResponder() const;
    // The resize grabber holds the keyboard; the bar's key handling then leaves keys to it.
    bool resizeHandleOwnsKeyboard() const;
    // Hands the keyboard back to the clip strip.
    Q_INVOKABLE void returnToClips();

    // Global pointer positions of the resize grabber; each acts only while the bar is shown.
    Q_INVOKABLE void beginBarResize(QPointF screenPoint);
    Q_INVOKABLE void updateBarResize(QPointF screenPoint);
    Q_INVOKABLE void endBarResize(QPointF screenPoint);
    // Drops a drag under way and, while shown, restores the height the bar had before it.
    Q_INVOKABLE void cancelBarResize();
    Q_INVOKABLE void adjustBarHeight(double step);

    bool blockedByModal() const;

Q_SIGNALS:
    void phaseChanged();
    void firstResponderChanged();
    void blockedByModalChanged();

private:
    Settings& settings() const;
    ClipboardStore& store() const;
    void loadContent(const QUrl& url);
    void installFocusRegistrations();
    void setPhase(BarPhase phase);
    void clearKeyboardFocus();
    void showCards();
    void slide(double toY, int milliseconds, QEasingCurve::Type curve, int epoch,
               void (BarWindowController::*finish)(int));
    void advanceSlide();
    void stopSlide();
    void finishShow(int epoch);
    void finishHide(int epoch);
    void activeChanged();
    void hideIfKeyboardStaysAway();
    void applyAutoHideRule();
    bool applyResizeFrame(const QRectF& frame);
    void requestPanelFrame();
    void panelGeometryReported();
    void followWindowSize();
    void placeContent(const QRect& frame, double y);

    Hooks hooks;
    BarPhase m_phase;
    int m_epoch = 0;
    BarSearchFieldBridge m_searchBridge;
    BarFilterBridge m_filterBridge;
    BarToolbarFocus m_toolbarFocus;
    std::optional<QRect> m_targetVisibleFrame;
    std::optional<BarResizeSession> m_resizeSession;
    std::optional<std::chrono::steady_clock::time_point> m_focusLossHideStartedAt;
    // The frame the window is to have; a window manager may report its own later.
    QRect panelFrame;
    // The frame last asked of the window system, and whether it has not answered yet: the next
    // waits for the answer.
    QRect askedFrame;
    bool panelFramePending = false;
    QTimer panelFrameFallback;
    // Window managers may refuse or delay the keyboard: a loss of it means a click elsewhere only
    // once the bar has actually had it since it was last shown.
    bool activeSinceShow = false;
    // A loss of the keyboard is a click elsewhere once it lasts; voided when the bar takes it back.
    KeyboardLossGrace keyLoss;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<BarPanel> panel;
    QPointer<QQuickItem> root;
    // The slide under way: where the view's top goes from and to, along which curve, and how long it
    // has run.
    struct Slide {
        double from = 0;
        double to = 0;
        QEasingCurve curve;
        int milliseconds = 0;
        QElapsedTimer clock;
        int epoch = 0;
        void (BarWindowController::*finish)(int) = nullptr;
    };
    std::optional<Slide> sliding;
    QTimer slideTicks;
};
