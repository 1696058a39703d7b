#pragma once

#include <QList>
#include <QString>
#include <optional>

// The browsers whose open pages can be read, in their fixed order.
enum class LinkBrowser { safari, chrome, edge };

namespace LinkBrowsers {

QList<LinkBrowser> all();
// "safari", "chrome", "edge": the stored and identifying form.
QString rawValue(LinkBrowser browser);
// Exactly one of the raw values (case-sensitive), else none.
std::optional<LinkBrowser> fromRawValue(const QString& raw);
// "Safari", "Chrome", "Edge"; not translated.
QString displayName(LinkBrowser browser);
// The application identifier its cards' colours and icon come from (a desktop-file id here).
QString bundleIdentifier(LinkBrowser browser);

} // namespace LinkBrowsers
