/*
 * Builds a real BarWindowController for tests, with in-memory settings, a store in a temporary
 * directory and a small QML view in place of the full one. The constructor wires these through
 * hooks, which append to lists or read flags that a test can inspect and change. A test usually
 * sets view properties first, then calls showAndSettle, and only then acts on focus or keys.
 */
#pragma once

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarWindowController.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A bar window controller over the stand-in bar view, with its own settings and store, and hooks
// that record what the controller asks of the application.
struct BarHarness {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ClipboardStore> store;
    // The hook reads this on each call, so a test can change it after the controller exists.
    bool suppressed = false;
    bool shortcutResult = false;
    QStringList calls;
    QList<QKeyCombination> shortcuts;
    // Declared last so that it is destroyed first, while the settings, the store and the lists its
    // hooks point to still exist.
    std::unique_ptr<BarWindowController> controller;

    BarHarness() {
        settings = std::make_unique<Settings>(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        store = std::make_unique<ClipboardStore>(dir.path(), nullptr, false, nullptr, settings.get());
        BarWindowController::Hooks hooks;
        // The hooks capture this, so the harness must stay at its address for the controller's
        // lifetime.
        hooks.autoHideSuppressed = [this] { return suppressed; };
        hooks.endBrowserShelf = [this] { calls.append(QStringLiteral("endBrowserShelf")); };
        hooks.stopKeyMonitor = [this] { calls.append(QStringLiteral("stopKeyMonitor")); };
        hooks.handleCommandShortcut = [this](const QKeyEvent& event) {
            shortcuts.append(event.keyCombination());
            return shortcutResult;
        };
        hooks.settings = settings.get();
        hooks.store = store.get();
        controller = std::make_unique<BarWindowController>(
            hooks, QUrl::fromLocalFile(QStringLiteral(QUILLFEN_TEST_DATA "/bar-test-view.qml")));
    }

    QQuickWindow* window() const { return controller->window(); }
    QQuickItem* view() const { return controller->barView(); }
    QQuickItem* item(const char* name) const { return view()->findChild<QQuickItem*>(QLatin1String(name)); }
    // Empty both when nothing has focus and when the focused item has no objectName.
    QString focusedItemName() const {
        const QQuickItem* focused = window()->activeFocusItem();
        return focused ? focused->objectName() : QString();
    }
    QString focusedTargetName() const { return controller->toolbarFocus().focusedTargetName(); }

    [[nodiscard]] bool waitForPhase(BarPhaseKind kind, int timeout = 2000) const {
        // Runs the event loop while waiting, so animations and timers advance; false means that
        // the timeout passed.
        return QTest::qWaitFor([&] { return controller->phase().kind == kind; }, timeout);
    }
    // Shows the bar and waits until it stands shown with the keyboard.
    [[nodiscard]] bool showAndSettle() const {
        controller->show();
        // Activation comes from the window system and may arrive after the phase change, so it
        // needs its own wait.
        return waitForPhase(BarPhaseKind::shown) && QTest::qWaitFor([&] { return window()->isActive(); });
    }
};

// Another window that takes the keyboard, as a click on another application does.
struct OtherWindow {
    QWindow window;
    OtherWindow() {
        window.setGeometry(0, 0, 50, 50);
        window.show();
        // Only a request: callers must wait for its effect.
        window.requestActivate();
    }
};
