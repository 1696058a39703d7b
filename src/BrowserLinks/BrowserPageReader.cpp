#include "BrowserLinks/BrowserPageReader.h"

#include "Platform/BrowserSessions.h"

#include <QElapsedTimer>

namespace {

constexpr int notRunningCode = -600;

} // namespace

namespace BrowserPageReader {

int permission(LinkBrowser browser, const BrowserSessions& sessions) {
    // Nothing to grant here: session files are the user's own, readable while the browser runs.
    return sessions.isRunning(LinkBrowsers::rawValue(browser)) ? 0 : notRunningCode;
}

BrowserPageResult read(LinkBrowser browser, const BrowserSessions& sessions) {
    QElapsedTimer clock;
    clock.start();
    BrowserPageResult result;
    result.browser = browser;
    const QString raw = LinkBrowsers::rawValue(browser);
    const BrowserSessionRead found = sessions.read(raw);
    if (!found.running) {
        result.errorMessage = LinkBrowsers::displayName(browser) + QStringLiteral(" 尚未运行。");
        result.errorCode = notRunningCode;
    } else {
        // Positions count every tab, as the browser does, also those whose page is not a web page.
        for (qsizetype w = 0; w < found.windows.size(); ++w) {
            const QList<BrowserSessionTab>& tabs = found.windows.at(w).tabs;
            for (qsizetype t = 0; t < tabs.size(); ++t) {
                if (BrowserPage::isWebURL(tabs.at(t).url)) {
                    const QString id = QStringLiteral("%1:%2:%3").arg(raw).arg(w + 1).arg(t + 1);
                    result.tabs.append({id, browser, tabs.at(t).title, tabs.at(t).url});
                }
            }
        }
        if (found.incomplete) {
            result.errorMessage = QStringLiteral("Some pages could not be read");
        }
    }
    result.elapsedMs = clock.elapsed();
    return result;
}

} // namespace BrowserPageReader
