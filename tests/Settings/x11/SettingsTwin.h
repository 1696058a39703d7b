#pragma once

#include "Settings/Window/SettingsNavigation.h"
#include "Settings/Window/SettingsWindowController.h"
#include "Support/QuickItems.h"

#include <QQuickWindow>
#include <QTest>

// A settings window made in this process on one pane, laid out as the real program's: where its
// controls are in the other process's window, found by object name. It never takes the keyboard.
class SettingsTwin {
public:
    explicit SettingsTwin(SettingsTab tab) {
        navigation.setTab(tab);
        controller = std::make_unique<SettingsWindowController>(&navigation);
    }

    QQuickWindow* window() const { return controller->window(); }

    // Shows it and lets it lay out; false when it was never exposed.
    bool show() {
        if (!window()) {
            return false;
        }
        window()->setFlag(Qt::WindowDoesNotAcceptFocus);
        window()->show();
        if (!QTest::qWaitForWindowExposed(window())) {
            return false;
        }
        QTest::qWait(400);
        return true;
    }

    // The centre inside the window of the control at a path of object names, each one below the
    // one before ("analyticsToggle/switch"); (-1, -1) when there is none.
    QPoint centre(const QString& path) const {
        QQuickItem* at = window() ? window()->contentItem() : nullptr;
        for (const QString& name : path.split(QLatin1Char('/'))) {
            at = findItem(at, name, ItemVisibility::shownOnly);
        }
        return sceneCentre(at);
    }

private:
    SettingsNavigation navigation;
    std::unique_ptr<SettingsWindowController> controller;
};
