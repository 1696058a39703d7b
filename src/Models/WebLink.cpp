/*
 * Tests whether text is a web address by parsing it strictly as a URL.
 */
#include "Models/WebLink.h"

#include <QUrl>

bool isWebLink(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QLatin1Char(' ')) || trimmed.contains(QLatin1Char('\n'))) {
        return false;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // The host test refuses text such as "https:page", which has a scheme but names no server.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
