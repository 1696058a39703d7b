#pragma once

#include "App/AppController.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/ExcludedAppPicker.h"
#include "Settings/Window/SettingsWindowController.h"
#include "Store/ClipboardStore.h"
#include "Support/QuickItems.h"
#include "UI/Menus/AppMenuCommands.h"

#include <QApplication>
#include <QCursor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>

// Drives the settings window of the program running in this process with real pointer and key
// events: controls are found by object name and wheeled into view like a user scrolls to them.
namespace SettingsWindowDriver {

constexpr int seededClips = 80;

// The program's data folder in this process.
inline QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Norvash");
}

// What a deployment names besides the built-in values: the maker's web site and support mailbox.
inline QJsonObject siteDeployment() {
    return {{QStringLiteral("QuillfenWebsiteHost"), QStringLiteral("www.example.com")},
            {QStringLiteral("QuillfenSupportEmail"), QStringLiteral("help@example.com")}};
}

// Starts the whole program once per process on a history of `seededClips` text clips and one
// pinboard, kept to at most 100 clips, with the deployment's values laid over its information
// dictionary the way a deployment lays them (read once, before anything else).
inline bool startProgram(const QJsonObject& deployment = siteDeployment()) {
    static bool started = false;
    if (started) {
        return true;
    }
    QFile overlay(QDir::cleanPath(dataFolder() + QStringLiteral("/../deployment.json")));
    if (!QDir().mkpath(dataFolder()) || !overlay.open(QIODevice::WriteOnly) ||
        overlay.write(QJsonDocument(deployment).toJson()) < 0) {
        return false;
    }
    overlay.close();
    qputenv("QUILLFEN_INFO_OVERRIDE", overlay.fileName().toLocal8Bit());
    QJsonArray history;
    for (int n = 0; n < seededClips; ++n) {
        history.append(historyClip(n, QStringLiteral("text"), QStringLiteral("clip %1").arg(n)));
    }
    QJsonObject pinboard{{QStringLiteral("id"), QStringLiteral("6A1E0A3C-64D4-4C7B-9F59-2A4C1F3C9E10")},
                         {QStringLiteral("name"), QStringLiteral("Work")},
                         {QStringLiteral("colorHex"), QStringLiteral("#34C759")},
                         {QStringLiteral("items"), QJsonArray()}};
    QFile file(dataFolder() + QStringLiteral("/store.json"));
    if (!QDir().mkpath(dataFolder()) || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("history"), history},
                                         {QStringLiteral("pinboards"), QJsonArray{pinboard}}})
                   .toJson(QJsonDocument::Compact));
    file.close();
    Settings::shared().setHistoryLimit(100);
    AppController::shared().start({});
    started = true;
    // Time to load the history and take the shortcuts.
    QTest::qWait(2000);
    return ClipboardStore::shared().history().size() == seededClips;
}

// The settings window while it is shown, else null.
inline QQuickWindow* shownWindow() {
    SettingsWindowController* settings = AppController::shared().settingsWindow();
    QQuickWindow* window = settings ? settings->window() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

inline QString shownTitle() {
    QQuickWindow* window = shownWindow();
    return window ? window->title() : QString();
}

// The picker window while it is shown, else null.
inline QQuickWindow* pickerWindow() {
    SettingsWindowController* settings = AppController::shared().settingsWindow();
    ExcludedAppPicker* picker = settings ? settings->excludedAppPicker() : nullptr;
    QQuickWindow* window = picker ? picker->window() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

inline ExcludedAppPickerModel* pickerModel() {
    SettingsWindowController* settings = AppController::shared().settingsWindow();
    ExcludedAppPicker* picker = settings ? settings->excludedAppPicker() : nullptr;
    return picker ? &picker->model() : nullptr;
}

// An item of the shown settings window (or of `window`) by a path of object names, each one below
// the one before: "activationRecorder/recorderField".
inline QQuickItem* item(const QString& path, QQuickWindow* window = nullptr) {
    window = window ? window : shownWindow();
    QQuickItem* at = window ? window->contentItem() : nullptr;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        QQuickItem* found = nullptr;
        for (QQuickItem* child : at ? at->childItems() : QList<QQuickItem*>()) {
            if ((found = findItem(child, name, ItemVisibility::shownOnly))) {
                break;
            }
        }
        if (!(at = found)) {
            return nullptr;
        }
    }
    return at;
}

inline QQuickItem* scrollingAreaOf(QQuickItem* item) {
    for (QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
        if (at->inherits("QQuickFlickable")) {
            return at;
        }
    }
    return nullptr;
}

// Turns the mouse wheel over the page's margin (where no slider or menu takes the wheel) until the
// item is wholly in view and near the middle, so that a menu it opens has room on both sides; false
// when it never gets there.
inline bool scrollIntoView(const QString& path, QQuickWindow* window = nullptr) {
    for (int turn = 0; turn < 80; ++turn) {
        QQuickItem* target = item(path, window);
        QQuickItem* area = scrollingAreaOf(target);
        if (!target || !area) {
            return target != nullptr;
        }
        const QRectF shown = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
        const QRectF at = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        const bool down = at.center().y() > shown.center().y();
        const bool inView = at.top() >= shown.top() && at.bottom() <= shown.bottom();
        const bool centred = std::abs(at.center().y() - shown.center().y()) <= shown.height() / 4;
        if (inView && (centred || area->property(down ? "atYEnd" : "atYBeginning").toBool())) {
            return waitFor([area] { return !area->property("moving").toBool(); });
        }
        const QPoint margin = area->mapToGlobal(QPointF(12, area->height() / 2)).toPoint();
        if (!xdotool({QStringLiteral("mousemove"), QString::number(margin.x()), QString::number(margin.y())}) ||
            !xdotool({QStringLiteral("click"), down ? QStringLiteral("5") : QStringLiteral("4")})) {
            return false;
        }
        QTest::qWait(120);
    }
    return false;
}

// Scrolls to the item and clicks its centre with `button`.
inline bool clickItem(const QString& path, const QString& button = QStringLiteral("1"),
                      QQuickWindow* window = nullptr) {
    if (!scrollIntoView(path, window)) {
        return false;
    }
    QQuickItem* target = item(path, window);
    if (!target) {
        return false;
    }
    // A window shown again lays its pane out at its next frame: until then the item stands where
    // the layout has not yet put it, so the click waits for a place that holds across frames.
    QPoint at = screenCentre(target);
    const bool settled = waitFor([&] {
        QTest::qWait(60);
        const QPoint now = screenCentre(target);
        return std::exchange(at, now) == now;
    });
    return settled && clickAt(at, button);
}

// The click that opens a modal dialog returns only once the dialog has closed, so the answer is
// set up before the click: `answer` runs with the dialog once it is up and has the keyboard.
// Whatever the answer leaves open is closed, so a failing step cannot hang the run. The result
// turns true once the answer has run.
// With a title, only a dialog of that title is answered.
inline std::shared_ptr<bool> answerNextDialog(std::function<void(QWidget*)> answer, const QString& title = {}) {
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer(qApp);
    auto deadline = std::make_shared<QDeadlineTimer>(20000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answered, deadline, answer, title] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || (!title.isEmpty() && dialog->windowTitle() != title)) {
            if (deadline->hasExpired()) {
                poll->deleteLater();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        waitFor([dialog] { return dialog->isActiveWindow(); });
        QTest::qWait(300);
        answer(dialog);
        *answered = true;
        if (waitFor([dialog] { return !dialog->isVisible(); })) {
            return;
        }
        dialog->close();
    });
    poll->start(100);
    return answered;
}

// A dialog's push button by its text.
inline QPushButton* dialogButton(QWidget* dialog, const QString& text) {
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The tray icon's menu: a click on the icon opens it at the pointer.
inline QMenu* trayMenu() {
    // A rebuilt menu replaces the old one with deleteLater; the old one still holds the same entries
    // and would be deleted under the caller's hands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAction* entry = AppController::shared().menuCommands().action(AppMenuCommands::Command::checkForUpdates);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(widget);
        if (menu && entry && menu->actions().contains(entry)) {
            return menu;
        }
    }
    return nullptr;
}

// Opens the tray's menu where the pointer is, as a click on the icon does (no panel shows the icon
// under Xvfb); null when it did not open.
inline QMenu* openTrayMenu() {
    const QPointer<QMenu> menu = trayMenu();
    if (!menu) {
        return nullptr;
    }
    menu->popup(QCursor::pos());
    if (!waitFor([menu] { return menu && menu->isVisible(); })) {
        return nullptr;
    }
    QTest::qWait(300);
    return menu;
}

// Opens the tray's menu and clicks the command's entry; false when the menu did not open.
inline bool chooseFromTrayMenu(AppMenuCommands::Command command) {
    const QPointer<QMenu> menu = openTrayMenu();
    QAction* entry = AppController::shared().menuCommands().action(command);
    return menu && clickAt(menu->mapToGlobal(menu->actionGeometry(entry).center()));
}

// The screen, saved as `name`.png into QUILLFEN_SCREENSHOT_DIR when a run asks for screenshots.
inline void screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
}

} // namespace SettingsWindowDriver
