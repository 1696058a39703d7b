/*
 * Holds the controller's life cycle and the menu bar icon: start reads the arguments and touches
 * the settings and the store, and shutdown saves the history once.
 */
#include "AppController.h"

#include "ClipboardStore.h"
#include "Settings.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

AppController& AppController::shared() {
    // Never deleted, so it is not torn down among the static objects at exit.
    static AppController* instance = new AppController();
    return *instance;
}

AppController::AppController() = default;

AppController::~AppController() = default;

void AppController::start(const QStringList& arguments) {
    demoMode = arguments.contains(QStringLiteral("--demo"));
    started = true;
    Settings::shared();
    ClipboardStore::shared();
}

void AppController::shutdown() {
    if (didShutdown) {
        return;
    }
    didShutdown = true;
    // A run that never started has nothing to save.
    if (started) {
        ClipboardStore::shared().saveNow();
    }
}

void AppController::setMenuBarIconVisible(bool visible) {
    // Returns when the state already matches, so the else branch below can rely on an existing
    // statusItem.
    if (visible == (statusItem != nullptr)) {
        return;
    }
    if (visible) {
        statusMenu = std::make_unique<QMenu>();
        statusItem = new QSystemTrayIcon(QIcon(QStringLiteral(":/resources/icons/status-item.png")), this);
        statusItem->setContextMenu(statusMenu.get());
        statusItem->show();
    } else {
        statusItem->hide();
        delete statusItem;
        statusItem = nullptr;
        // The tray icon does not own its context menu, so the menu is released last.
        statusMenu.reset();
    }
}
