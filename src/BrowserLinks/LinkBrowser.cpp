/*
 * Maps each supported browser to its stored name, its display name and its desktop-file ids, by
 * switches over the enum. fromRawValue() searches what all() lists, so a new browser must join
 * that list as well as the switches, or its stored name reads back as none.
 */
#include "BrowserLinks/LinkBrowser.h"

namespace LinkBrowsers {

QList<LinkBrowser> all() {
    return {LinkBrowser::chrome, LinkBrowser::chromium, LinkBrowser::edge};
}

QString rawValue(LinkBrowser browser) {
    switch (browser) {
    case LinkBrowser::chrome:
        return QStringLiteral("chrome");
    case LinkBrowser::chromium:
        return QStringLiteral("chromium");
    case LinkBrowser::edge:
        return QStringLiteral("edge");
    }
    return {};
}

std::optional<LinkBrowser> fromRawValue(const QString& raw) {
    for (const LinkBrowser browser : all()) {
        if (rawValue(browser) == raw) {
            return browser;
        }
    }
    return std::nullopt;
}

QString displayName(LinkBrowser browser) {
    switch (browser) {
    case LinkBrowser::chrome:
        return QStringLiteral("Chrome");
    case LinkBrowser::chromium:
        return QStringLiteral("Chromium");
    case LinkBrowser::edge:
        return QStringLiteral("Edge");
    }
    return {};
}

QString bundleIdentifier(LinkBrowser browser) {
    // The order in desktopIds() decides the result: putting another id first there changes the
    // identifier returned here.
    return desktopIds(browser).constFirst();
}

QStringList desktopIds(LinkBrowser browser) {
    switch (browser) {
    case LinkBrowser::chrome:
        return {QStringLiteral("google-chrome"), QStringLiteral("com.google.Chrome")};
    case LinkBrowser::chromium:
        // Debian's package, Fedora's and Ubuntu's, then the Flatpak.
        return {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("chromium_chromium"),
                QStringLiteral("org.chromium.Chromium")};
    case LinkBrowser::edge:
        return {QStringLiteral("microsoft-edge"), QStringLiteral("com.microsoft.Edge")};
    }
    // One empty id, not an empty list: bundleIdentifier() takes the first entry without checking
    // that there is one.
    return {QString()};
}

} // namespace LinkBrowsers
