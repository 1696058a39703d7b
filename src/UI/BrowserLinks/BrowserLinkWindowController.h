#pragma once

#include "BrowserLinks/BrowserLinkPanelModel.h"
#include "Language/Localization.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

class BrowserLaunchWatcher;
class SecondaryWindowController;

// The Browser Links panel: a small window that stays above the others near the pointer, takes
// the keyboard for its search field and goes away when another window gets it. Made on first use
// and kept for the run; the model decides, this places and shows the window.
class BrowserLinkWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr QSize panelSize{620, 500};
    static inline const QString windowTitle = LOCALIZABLE("Browser Links");

    explicit BrowserLinkWindowController(BrowserLinkPanelModel::Hooks hooks, QObject* parent = nullptr);
    ~BrowserLinkWindowController() override;

    void show(const std::optional<RunningApplication>& target) { panel.show(target); }
    void cancel() { panel.cancel(); }
    BrowserLinkPanelModel& model() { return panel; }
    SecondaryWindowController* window() const { return m_window.get(); }
    // Takes the watcher: a browser that starts or quits while the panel is open shows up in it.
    void followLaunches(BrowserLaunchWatcher* watcher);

    // The panel's top-left corner: 12 right of and 10 below the pointer, kept inside the screen's
    // available area together with the window manager's `frame` around it; the area's left and
    // bottom edges win when the panel does not fit.
    static QPoint origin(QPoint pointer, const QRect& available, QSize panel = panelSize, QMargins frame = {});

private:
    void follow(BrowserLinkPanelModel::Window request);
    void present();
    void place();

    BrowserLinkPanelModel panel;
    std::unique_ptr<SecondaryWindowController> m_window;
    // Where the pointer was when the panel was last presented, and that screen's available area.
    QPoint pointer;
    QRect area;
};
