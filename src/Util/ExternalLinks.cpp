/*
 * Checks an address against a short list of schemes, then hands it to a replaceable function or,
 * when none is set, to the desktop.
 */
#include "Util/ExternalLinks.h"

#include <QDesktopServices>

namespace ExternalLinks {

namespace {

std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> current;
    return current;
}

} // namespace

bool isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // An https address also needs a host and a mailto one a path, so a bare "mailto:" is refused.
    return url.isValid() && ((scheme == QLatin1StringView("https") && !url.host().isEmpty()) ||
                             (scheme == QLatin1StringView("mailto") && !url.path().isEmpty()));
}

bool open(const QUrl& url) {
    if (!isOpenable(url)) {
        return false;
    }
    return opener() ? opener()(url) : QDesktopServices::openUrl(url);
}

void setOpener(std::function<bool(const QUrl&)> replacement) {
    opener() = std::move(replacement);
}

} // namespace ExternalLinks
