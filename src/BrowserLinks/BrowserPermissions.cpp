/*
 * Turns permission codes into a status per browser and leads the user to the desktop settings that
 * matter for reading pages and for pasting. Refreshing and authorizing share one path: the
 * permission function runs on a worker thread, its code comes back to this object's thread, and
 * there it is stored and announced. A refresh walks the browsers one at a time, while authorizing
 * follows a single browser through a check and then, depending on the code, a request or the
 * settings. Both keep the object busy until their last answer, which holds off a second run.
 * Platform access comes in through the Operations functions.
 */
#include "BrowserLinks/BrowserPermissions.h"

#include "BrowserLinks/BrowserPageReader.h"
#include "Platform/AccessibilityTrust.h"
#include "Platform/PlatformServices.h"
#include "Platform/SystemSettings.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int notRunningCode = -600;
constexpr int notAskedCode = -1744;
constexpr int refusedCode = -1743;

// The first pane of the list that the desktop shows.
bool openFirst(std::initializer_list<SystemSettings::Pane> panes) {
    const auto settings = Platform::services().systemSettings;
    if (!settings) {
        return false;
    }
    // Order matters: the first pane that opens ends the search, so callers put the specific pane
    // first and the general one after it as a fallback.
    for (const SystemSettings::Pane pane : panes) {
        if (settings->open(pane)) {
            return true;
        }
    }
    return false;
}

bool pasteTrusted(bool prompt) {
    const auto trust = Platform::services().accessibilityTrust;
    return trust && trust->isTrusted(prompt);
}

} // namespace

BrowserPermissionStatus BrowserPermissionStatus::fromCode(int code) {
    switch (code) {
    case 0:
        return {Kind::allowed, 0};
    case notRunningCode:
        return {Kind::notRunning, 0};
    case notAskedCode:
        return {Kind::needsPermission, 0};
    case refusedCode:
        return {Kind::denied, 0};
    // Only here is the code kept, so two failures with different codes compare as different. For
    // the codes above, the kind says everything and 0 is stored.
    default:
        return {Kind::failed, code};
    }
}

BrowserPermissions::Operations BrowserPermissions::platformOperations() {
    Operations o;
    o.permission = [sessions = Platform::services().browserSessions](LinkBrowser browser, bool) {
        // Nothing to ask for here: a running browser's session files can be read.
        return sessions ? BrowserPageReader::permission(browser, *sessions) : notRunningCode;
    };
    o.openAutomationSettings = [] {
        return openFirst({SystemSettings::Pane::automation, SystemSettings::Pane::privacyAndSecurity});
    };
    o.checkPaste = [] { return pasteTrusted(false); };
    o.requestPaste = [] {
        // Looks without prompting first, so that a program already trusted does not ask again.
        if (!pasteTrusted(false)) {
            pasteTrusted(true);
        }
    };
    o.openPastePrivacySettings = [] {
        return openFirst({SystemSettings::Pane::accessibility, SystemSettings::Pane::privacyAndSecurity});
    };
    return o;
}

BrowserPermissions::BrowserPermissions(Operations operations, QObject* parent)
    : QObject(parent), operations(std::move(operations)) {
    // The parameter hides the member of the same name and has already been moved from, so the body
    // must go through `this->`.
    m_pasteGranted = this->operations.checkPaste && this->operations.checkPaste();
}

BrowserPermissions& BrowserPermissions::shared() {
    static BrowserPermissions* instance = new BrowserPermissions();
    return *instance;
}

BrowserPermissionStatus BrowserPermissions::status(LinkBrowser browser) const {
    const auto found = m_statuses.find(browser);
    return found == m_statuses.end() ? BrowserPermissionStatus{} : found->second;
}

void BrowserPermissions::setSettingsOpenFailed(bool failed) {
    if (failed == m_settingsOpenFailed) {
        return;
    }
    m_settingsOpenFailed = failed;
    Q_EMIT settingsOpenFailedChanged();
}

void BrowserPermissions::refresh() {
    if (isBusy()) {
        return;
    }
    setRefreshing(true);
    setPasteGranted(operations.checkPaste());
    refreshFrom(0);
}

// Each call starts one check and returns; the callback stores the answer before it moves on to the
// next index. With two browsers the indexes run 0, 1, 2, and the call with 2 only ends the
// refresh, as index 0 would for an empty list.
void BrowserPermissions::refreshFrom(qsizetype index) {
    const QList<LinkBrowser> browsers = LinkBrowsers::all();
    if (index >= browsers.size()) {
        setRefreshing(false);
        return;
    }
    const LinkBrowser browser = browsers.at(index);
    check(browser, false, [this, browser, index](int code) {
        store(browser, code);
        refreshFrom(index + 1);
    });
}

void BrowserPermissions::authorize(LinkBrowser browser) {
    if (isBusy()) {
        return;
    }
    setAuthorizing(browser);
    setSettingsOpenFailed(false);
    check(browser, false, [this, browser](int code) {
        store(browser, code);
        // The early return below leaves the authorizing browser set until the second check
        // answers. Clearing it sooner would end the busy state while the request is still open.
        if (code == notAskedCode) {
            check(browser, true, [this, browser](int asked) {
                store(browser, asked);
                setAuthorizing(std::nullopt);
            });
            return;
        }
        if (code == refusedCode) {
            setSettingsOpenFailed(!operations.openAutomationSettings());
        }
        setAuthorizing(std::nullopt);
    });
}

void BrowserPermissions::openPasteSettings() {
    if (isBusy()) {
        return;
    }
    setPasteGranted(operations.checkPaste());
    if (!m_pasteGranted) {
        operations.requestPaste();
    }
    setSettingsOpenFailed(!operations.openPastePrivacySettings());
    // Checked a second time because the answer may have changed while the request and the settings
    // call ran.
    setPasteGranted(operations.checkPaste());
}

bool BrowserPermissions::openAutomationSettings() {
    return operations.openAutomationSettings();
}

void BrowserPermissions::check(LinkBrowser browser, bool ask, std::function<void(int)> then) {
    auto* watcher = new QFutureWatcher<int>(this);
    // Connected before the future is set, so a check that ends at once is still noticed. The
    // watcher is a child of this object: if the object goes first, `then`, which captures it, is
    // not called.
    connect(watcher, &QFutureWatcher<int>::finished, this, [watcher, then = std::move(then)] {
        // Deletion waits for the event loop, so the result can still be taken on the next line.
        watcher->deleteLater();
        then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(operations.permission, browser, ask));
}

void BrowserPermissions::store(LinkBrowser browser, int code) {
    m_statuses[browser] = BrowserPermissionStatus::fromCode(code);
    Q_EMIT statusesChanged();
}

void BrowserPermissions::setRefreshing(bool refreshing) {
    if (refreshing != m_isRefreshing) {
        m_isRefreshing = refreshing;
        Q_EMIT isRefreshingChanged();
    }
}

void BrowserPermissions::setAuthorizing(std::optional<LinkBrowser> browser) {
    if (browser != m_authorizingBrowser) {
        m_authorizingBrowser = browser;
        Q_EMIT authorizingBrowserChanged();
    }
}

void BrowserPermissions::setPasteGranted(bool granted) {
    if (granted != m_pasteGranted) {
        m_pasteGranted = granted;
        Q_EMIT pasteGrantedChanged();
    }
}
