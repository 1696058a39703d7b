#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The browsers whose open pages can be read, in their fixed order.
enum class LinkBrowser { chrome, chromium, edge };

namespace LinkBrowsers {

QList<LinkBrowser> all();
// "chrome", "chromium", "edge": the stored and identifying form.
QString rawValue(LinkBrowser browser);
// Exactly one of the raw values (case-sensitive), else none; a browser of other systems stored by
// an earlier version is none.
std::optional<LinkBrowser> fromRawValue(const QString& raw);
// "Chrome", "Chromium", "Edge"; not translated.
QString displayName(LinkBrowser browser);
// The application identifier its cards' colours and icon come from (a desktop-file id here).
QString bundleIdentifier(LinkBrowser browser);
// The desktop-file ids the browser is installed under, most usual first.
QStringList desktopIds(LinkBrowser browser);

} // namespace LinkBrowsers
