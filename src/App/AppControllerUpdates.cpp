/*
 * Sets up software updates: the dialogs the update driver shows, the diagnostics it reports and
 * the menu command that starts a check. setUpUpdates installs the shared UpdateSettings with a
 * factory that builds a FeedUpdateDriver from a configuration. The driver then calls back into the
 * dialogs made here. The shared instance has to be installed before the diagnostics, menu hooks
 * and signal are attached to it.
 */
#include "App/AppController.h"

#include "Analytics/DeviceAnalytics.h"
#include "Language/Localization.h"
#include "Platform/InfoDictionary.h"
#include "Platform/PlatformServices.h"
#include "UI/Menus/AppMenuCommands.h"
#include "Updates/FeedUpdateDriver.h"
#include "Updates/UpdateSettings.h"
#include "Util/PlainTextAlert.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// Fills the placeholders from left to right, one value for each, so the order of the list must
// match the sentence. With the values 2.1 and 2.0, "Quillfen %@ is now available; you have %@"
// becomes "Quillfen 2.1 is now available; you have 2.0". The text is localized first, so a
// translation has to keep that order.
QString filled(const QString& key, const QStringList& values) {
    QString text = localized(key);
    for (const QString& value : values) {
        text.replace(text.indexOf(QLatin1StringView("%@")), 2, value);
    }
    return text;
}

QString failureMessage(const UpdaterError& error) {
    // Feed and archive signature failures share one message, since the outcome for the user is the
    // same. A code without its own case is reported as update information that could not be read.
    switch (error.code) {
    case UpdaterError::feedSignatureInvalid:
    case UpdaterError::archiveSignatureInvalid:
        return localized(QStringLiteral("The update could not be verified, so nothing was saved."));
    case UpdaterError::archiveNotSaved:
        return localized(QStringLiteral("The update could not be saved to your Downloads folder."));
    case UpdaterError::transfer:
        return localized(QStringLiteral("The update server could not be reached. Try again later."));
    case UpdaterError::archiveAddressInsecure:
        return localized(QStringLiteral(
            "A newer version is available, but its download address is not secure, so it could not be used."));
    default:
        return localized(QStringLiteral("The update information could not be read. Try again later."));
    }
}

// The updater's dialogs: plain alerts, so the user always sees what was found and where it went.
// The installed release is named as people know it, not by the build number the feed compares.
FeedUpdateDriver::Interface dialogs(const QString& shownVersion) {
    FeedUpdateDriver::Interface ui;
    ui.upToDate = [](const QString&) {
        QMessageBox box(QMessageBox::Information, localized(QStringLiteral("Software Update")), QString());
        PlainTextAlert::setTexts(box, localized(QStringLiteral("You're up to date!")),
                                 localized(QStringLiteral("Quillfen is currently the newest version available.")));
        box.exec();
    };
    // shownVersion is captured by value because the callback outlives this function's reference
    // parameter.
    ui.offer = [shownVersion](const UpdateFeedItem& item, const QString&) {
        // The version is the feed's text: shown as written.
        QMessageBox box(QMessageBox::Question, localized(QStringLiteral("Update Available")), QString());
        PlainTextAlert::setTexts(
            box, localized(QStringLiteral("A new version of Quillfen is available!")),
            filled(LOCALIZABLE("Quillfen %@ is now available; you have %@. Download it to your Downloads folder?"),
                   {item.displayVersion, shownVersion}));
        QPushButton* download = box.addButton(localized(QStringLiteral("Download")), QMessageBox::AcceptRole);
        box.addButton(localized(QStringLiteral("Not Now")), QMessageBox::RejectRole);
        box.exec();
        // Compared by button because both buttons are custom ones. Choosing Not Now or closing the
        // box gives false, so only a click on Download accepts the offer.
        return box.clickedButton() == download;
    };
    ui.downloaded = [](const QString& path) {
        QMessageBox box(QMessageBox::Information, localized(QStringLiteral("Update Downloaded")), QString());
        PlainTextAlert::setTexts(box, localized(QStringLiteral("The verified update is in your Downloads folder.")),
                                 path);
        box.exec();
        // Opens the folder that holds the archive, not the archive itself, and only after the
        // message has been dismissed, since exec blocks until then.
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    };
    ui.failed = [](const UpdaterError& error) {
        QMessageBox box(QMessageBox::Warning, localized(QStringLiteral("Update Error")), QString());
        PlainTextAlert::setTexts(box, failureMessage(error));
        box.exec();
    };
    return ui;
}

void recordUpdaterDiagnostic(const QString& raw) {
    // A raw string that matches no known code is dropped, so only recognised diagnostics reach the
    // analytics.
    if (const auto code = Diagnostics::codeFromRaw(raw)) {
        DeviceAnalytics::shared().recordDiagnostic(DiagnosticArea::updater, *code);
    }
}

} // namespace

void AppController::setUpUpdates() {
    const QVariantMap info = Platform::services().infoDictionary->dictionary();
    const QString installed = info.value(QStringLiteral("CFBundleVersion")).toString();
    // The build number is what the driver gets as the installed version; this one is only for
    // display. With build 412 and short version 2.3 the offer says 2.3, and without a short
    // version it says 412.
    const QString shown = info.value(QStringLiteral("CFBundleShortVersionString"), installed).toString();
    // The factory copies both strings, so it does not depend on this function's locals when it is
    // called.
    UpdateSettings::setShared(std::make_unique<UpdateSettings>(
        DistributionChannel::direct, info, [installed, shown](const DirectUpdateConfiguration& configuration) {
            auto driver = std::make_unique<FeedUpdateDriver>(
                configuration, installed, Platform::services().userDefaults.get(), dialogs(shown),
                QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
            // Only errors for which diagnosticCode yields a code are recorded; the rest end here
            // without a trace in the analytics.
            driver->aborted = [](const UpdaterError& error) {
                if (const auto code = FeedUpdateDriver::diagnosticCode(error)) {
                    recordUpdaterDiagnostic(*code);
                }
            };
            return driver;
        }));
    UpdateSettings::shared().recordDiagnostic = recordUpdaterDiagnostic;
    AppMenuCommands::Hooks& hooks = menuCommands().hooks();
    hooks.checkForUpdates = [] { UpdateSettings::shared().check(); };
    hooks.canCheckForUpdates = [] { return UpdateSettings::shared().canCheck(); };
    connect(&UpdateSettings::shared(), &UpdateSettings::canCheckChanged, this, [this] { menuCommands().update(); });
    // The signal reports later changes only, so the menu is brought up to date once by hand.
    menuCommands().update();
    // Demo mode keeps the driver factory and the menu hooks but does not start the updater by
    // itself.
    if (!demoMode) {
        UpdateSettings::shared().startIfNeeded();
    }
}
