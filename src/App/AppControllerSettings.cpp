/*
 * Connects the settings window to the rest of the program and takes the user back to the bar
 * afterwards. The shared SettingsEnvironment receives callbacks that forward to the controller,
 * the store or platform services. showSettings notes whether the bar was up, and
 * settingsWindowDidClose uses that note once to bring the bar back with a selection and its key
 * monitor.
 */
#include "App/AppController.h"

#include "BrowserLinks/BrowserShelfModel.h"
#include "Language/Localization.h"
#include "Monitor/ClipCommands.h"
#include "Platform/InfoDictionary.h"
#include "Platform/LoginItem.h"
#include "Platform/PlatformServices.h"
#include "Platform/Workspace.h"
#include "Settings/Window/HistoryExport.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Settings/Window/SettingsNavigation.h"
#include "Settings/Window/SettingsWindowController.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Menus/AppMenuCommands.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace {

std::optional<QString> chooseExportFile() {
    // A cancelled dialog returns an empty path, which becomes nullopt so that callers need not
    // test for an empty string.
    const QString path = QFileDialog::getSaveFileName(
        nullptr, QString(), QDir::home().filePath(HistoryExport::suggestedName), QStringLiteral("JSON (*.json)"));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

void AppController::installSettingsEnvironment() {
    QPointer<AppController> weak(this);
    SettingsEnvironment& environment = SettingsEnvironment::shared();
    environment.clearHistory = [weak] {
        if (weak) {
            weak->clipCommands().clearHistory();
        }
    };
    environment.toggleICloudSync = [weak] {
        if (weak) {
            weak->menuCommands().toggleICloudSync();
        }
    };
    environment.iCloudAvailable = [] { return ClipboardStore::iCloudAvailable(); };
    environment.loginItemEnabled = [] {
        // The login item service can be null; that reads as not enabled.
        const auto& item = Platform::services().loginItem;
        return item && item->status() == LoginItem::Status::Enabled;
    };
    environment.chooseExportPath = [] { return chooseExportFile(); };
    environment.ownApplicationID = [] {
        return Platform::services().infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
    };
    environment.applicationName = [](const QString& id) {
        const auto& workspace = Platform::services().workspace;
        return workspace ? workspace->applicationName(id) : std::nullopt;
    };
    environment.confirmRemoval = [](const QString& title, const QString& message, const QString& confirm) {
        return ClipCommands::askInMessageBox({title, message, confirm, localized(QStringLiteral("Cancel"))});
    };
}

void AppController::showSettings(std::optional<SettingsTab> tab) {
    browserBarTarget.reset();
    if (ClipboardStore::shared().source().kind == BarSource::Kind::browser) {
        BrowserShelfModel::shared().end();
    }
    // A true value is kept until the window closes. If settings are opened from the bar and asked
    // for again while the bar is down, a plain assignment would forget that the bar has to return.
    if (!returnToBarAfterSettings) {
        returnToBarAfterSettings = isBarUp();
    }
    if (!settingsWindowController) {
        QPointer<AppController> weak(this);
        settingsWindowController = std::make_unique<SettingsWindowController>(nullptr, [weak] {
            if (weak) {
                weak->settingsWindowDidClose();
            }
        });
    }
    settingsWindowController->present(tab);
}

void AppController::showBrowserSettings() {
    cancelBrowserLinks();
    browserBarTarget.reset();
    showSettings(SettingsTab::general);
    SettingsNavigation& navigation = SettingsNavigation::shared();
    // The request is a counter, so asking again still changes the value, for example from 3 to 4,
    // where a flag that is already true would stay the same.
    navigation.setBrowserPermissionsRequest(navigation.browserPermissionsRequest() + 1);
}

void AppController::settingsWindowDidClose() {
    if (!returnToBarAfterSettings) {
        return;
    }
    // Cleared before the work is queued, so another close cannot queue a second return to the bar.
    returnToBarAfterSettings = false;
    QPointer<AppController> weak(this);
    // The zero timer lets the close handler return before the bar is shown. The controller and the
    // bar are therefore checked again when it fires.
    QTimer::singleShot(0, this, [weak] {
        if (!weak || !weak->m_barController) {
            return;
        }
        weak->m_barController->show();
        ClipboardStore& clips = ClipboardStore::shared();
        if (clips.source().kind == BarSource::Kind::browser) {
            BrowserShelfModel::shared().refresh();
        }
        // A selection that is still there is left alone; the first clip is chosen only when there
        // is none.
        if (!clips.selectedItem()) {
            clips.selectFirst();
        }
        weak->installKeyMonitor();
    });
}
