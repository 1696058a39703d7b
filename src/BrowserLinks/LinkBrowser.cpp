#include "LinkBrowser.h"

namespace LinkBrowsers {

QList<LinkBrowser> all() {
    return {LinkBrowser::safari, LinkBrowser::chrome, LinkBrowser::edge};
}

QString rawValue(LinkBrowser browser) {
    switch (browser) {
    case LinkBrowser::safari:
        return QStringLiteral("safari");
    case LinkBrowser::chrome:
        return QStringLiteral("chrome");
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
    case LinkBrowser::safari:
        return QStringLiteral("Safari");
    case LinkBrowser::chrome:
        return QStringLiteral("Chrome");
    case LinkBrowser::edge:
        return QStringLiteral("Edge");
    }
    return {};
}

QString bundleIdentifier(LinkBrowser browser) {
    switch (browser) {
    case LinkBrowser::safari:
        return QStringLiteral("com.apple.Safari");
    case LinkBrowser::chrome:
        return QStringLiteral("google-chrome");
    case LinkBrowser::edge:
        return QStringLiteral("microsoft-edge");
    }
    return {};
}

} // namespace LinkBrowsers
