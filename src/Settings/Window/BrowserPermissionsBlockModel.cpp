/*
 * Turns the state of the browser permissions model into texts and rows for QML, and passes the
 * user's actions back to it. No state is copied: each getter reads the model when called, and
 * every change there, or of the language, arrives as the one signal changed, which makes QML read
 * all properties again. A new check starts when the program becomes active, when the launch
 * watcher reports a change, or when QML asks for one.
 */
#include "Settings/Window/BrowserPermissionsBlockModel.h"

#include "BrowserLinks/BrowserLaunchWatcher.h"
#include "Language/Localization.h"

#include <QGuiApplication>
#include <QVariantMap>

BrowserPermissionsBlockModel::BrowserPermissionsBlockModel(QObject* parent)
    : BrowserPermissionsBlockModel(BrowserPermissions::shared(), new BrowserLaunchWatcher(), parent) {}

// The permissions model is not owned and must outlive this object.
BrowserPermissionsBlockModel::BrowserPermissionsBlockModel(BrowserPermissions& permissions,
                                                           BrowserLaunchWatcher* watcher, QObject* parent)
    : QObject(parent), permissions(&permissions) {
    connectModel();
    if (watcher) {
        // Becoming the parent takes ownership, so the watcher is deleted together with this
        // object. Without a watcher, checks come only from activation and from calls to refresh.
        watcher->setParent(this);
        connect(watcher, &BrowserLaunchWatcher::changed, this, &BrowserPermissionsBlockModel::refresh);
    }
    // Passing this as the context ends the connection when this object is destroyed, so the lambda
    // cannot run on a dead object.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refresh();
        }
    });
}

void BrowserPermissionsBlockModel::connectModel() {
    // The list needs one common type, so only signals with the same signature can be added to it;
    // another kind needs its own connect.
    for (const auto signal : {&BrowserPermissions::statusesChanged, &BrowserPermissions::isRefreshingChanged,
                              &BrowserPermissions::authorizingBrowserChanged, &BrowserPermissions::pasteGrantedChanged,
                              &BrowserPermissions::settingsOpenFailedChanged}) {
        connect(permissions.data(), signal, this, &BrowserPermissionsBlockModel::changed);
    }
    // Status texts and button titles are translated on reading, so a language change has to
    // announce them as changed too.
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            &BrowserPermissionsBlockModel::changed);
}

QString BrowserPermissionsBlockModel::statusText(LinkBrowser browser) const {
    using Kind = BrowserPermissionStatus::Kind;
    // There is no default, so a compiler can warn when a new kind has no text. The empty string is
    // for values outside the enum.
    switch (permissions->status(browser).kind) {
    case Kind::unknown:
        return localized(QStringLiteral("Not checked"));
    case Kind::notRunning:
        return localized(QStringLiteral("Open the browser to check permission"));
    case Kind::needsPermission:
        return localized(QStringLiteral("Permission needed"));
    case Kind::denied:
        return localized(QStringLiteral("Permission denied"));
    case Kind::allowed:
        // The paste row's "Permission enabled" reads as the X server's key posting here.
        return localized(QStringLiteral("Pages can be read"));
    case Kind::failed:
        return localized(QStringLiteral("Permission check failed"));
    }
    return {};
}

QString BrowserPermissionsBlockModel::buttonTitle(LinkBrowser browser) const {
    using Kind = BrowserPermissionStatus::Kind;
    switch (permissions->status(browser).kind) {
    case Kind::allowed:
        return localized(QStringLiteral("Pages can be read"));
    case Kind::denied:
        return localized(QStringLiteral("Automation Settings…"));
    // Unknown, not running, needs permission and failed all offer to ask for access. The name is
    // put in after translation, so each language decides where %@ stands.
    default:
        return localized(QStringLiteral("Allow %@")).replace(QStringLiteral("%@"), LinkBrowsers::displayName(browser));
    }
}

QVariantList BrowserPermissionsBlockModel::rows() const {
    QVariantList list;
    // The rows keep the order of LinkBrowsers::all(), because authorize takes a row number and
    // looks it up in that same list.
    for (const LinkBrowser browser : LinkBrowsers::all()) {
        const bool allowed = permissions->status(browser).kind == BrowserPermissionStatus::Kind::allowed;
        // While the model is busy, every button is disabled, not just that of the browser being
        // authorized. An allowed browser's button stays disabled, as its title only states the
        // result.
        list.append(QVariantMap{
            {QStringLiteral("name"), LinkBrowsers::displayName(browser)},
            {QStringLiteral("status"), statusText(browser)},
            {QStringLiteral("allowed"), allowed},
            {QStringLiteral("button"), buttonTitle(browser)},
            {QStringLiteral("buttonEnabled"), !busy() && !allowed},
            {QStringLiteral("authorizing"), permissions->authorizingBrowser() == browser},
        });
    }
    return list;
}

QString BrowserPermissionsBlockModel::pasteStatus() const {
    return localized(pasteGranted() ? QStringLiteral("Permission enabled") : QStringLiteral("Permission not enabled"));
}

void BrowserPermissionsBlockModel::refresh() {
    permissions->refresh();
}

void BrowserPermissionsBlockModel::authorize(int row) {
    const QList<LinkBrowser> browsers = LinkBrowsers::all();
    // The number comes from QML, so one outside the list is ignored: with two browsers, 0 and 1
    // are accepted, while -1 and 2 do nothing.
    if (row >= 0 && row < browsers.size()) {
        permissions->authorize(browsers.at(row));
    }
}

void BrowserPermissionsBlockModel::openPasteSettings() {
    permissions->openPasteSettings();
}

void BrowserPermissionsBlockModel::openAutomationSettings() {
    // The call reports success, the property reports failure, hence the negation. A later success
    // also clears an earlier failure.
    permissions->setSettingsOpenFailed(!permissions->openAutomationSettings());
}
