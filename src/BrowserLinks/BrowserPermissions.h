#pragma once

#include "BrowserLinks/LinkBrowser.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>

// What the program may do with one browser, from the code a permission check answers.
struct BrowserPermissionStatus {
    enum class Kind { failed, unknown, notRunning, needsPermission, denied, allowed };
    Kind kind = Kind::unknown;
    // The check's code; only `failed` keeps it.
    int code = 0;

    static BrowserPermissionStatus fromCode(int code);
    bool operator==(const BrowserPermissionStatus& other) const {
        return kind == other.kind && (kind != Kind::failed || code == other.code);
    }
};

// Whether the program may read each browser's pages and post the paste keystroke. Checks without
// asking, asks for one browser at the user's request and points to the desktop's settings. Keeps
// nothing on disk. Main thread; the checks themselves run on a worker thread.
class BrowserPermissions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the shared model.")
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool pasteGranted READ pasteGranted NOTIFY pasteGrantedChanged)
    Q_PROPERTY(
        bool settingsOpenFailed READ settingsOpenFailed WRITE setSettingsOpenFailed NOTIFY settingsOpenFailedChanged)
public:
    struct Operations {
        // A browser's permission code, with the ask flag; may block, so it runs off the main thread.
        std::function<int(LinkBrowser, bool)> permission;
        std::function<bool()> openAutomationSettings;
        std::function<bool()> checkPaste;
        std::function<void()> requestPaste;
        std::function<bool()> openPastePrivacySettings;
    };

    static Operations platformOperations();
    explicit BrowserPermissions(Operations operations = platformOperations(), QObject* parent = nullptr);
    static BrowserPermissions& shared();

    const std::map<LinkBrowser, BrowserPermissionStatus>& statuses() const { return m_statuses; }
    BrowserPermissionStatus status(LinkBrowser browser) const;
    bool isRefreshing() const { return m_isRefreshing; }
    std::optional<LinkBrowser> authorizingBrowser() const { return m_authorizingBrowser; }
    bool pasteGranted() const { return m_pasteGranted; }
    bool settingsOpenFailed() const { return m_settingsOpenFailed; }
    void setSettingsOpenFailed(bool failed);
    bool isBusy() const { return m_isRefreshing || m_authorizingBrowser.has_value(); }

    // Each does nothing while a check runs.
    Q_INVOKABLE void refresh();
    void authorize(LinkBrowser browser);
    Q_INVOKABLE void openPasteSettings();
    // For the block's own settings button; true when the desktop showed the pane.
    Q_INVOKABLE bool openAutomationSettings();

Q_SIGNALS:
    // Also for every browser's status stored during a check, changed or not.
    void statusesChanged();
    void isRefreshingChanged();
    void authorizingBrowserChanged();
    void pasteGrantedChanged();
    void settingsOpenFailedChanged();

private:
    void check(LinkBrowser browser, bool ask, std::function<void(int)> then);
    void refreshFrom(qsizetype index);
    void store(LinkBrowser browser, int code);
    void setRefreshing(bool refreshing);
    void setAuthorizing(std::optional<LinkBrowser> browser);
    void setPasteGranted(bool granted);

    const Operations operations;
    std::map<LinkBrowser, BrowserPermissionStatus> m_statuses;
    bool m_isRefreshing = false;
    std::optional<LinkBrowser> m_authorizingBrowser;
    bool m_pasteGranted = false;
    bool m_settingsOpenFailed = false;
};
