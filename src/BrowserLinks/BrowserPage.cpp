/*
 * Decides whether a text is a web address and whether a page fits a search. matches() splits the
 * query into words and compares each with the page's texts under one locale.
 */
#include "BrowserLinks/BrowserPage.h"

#include "Language/Localization.h"
#include "Models/UnicodeText.h"

#include <QLocale>
#include <QUrl>

namespace {

// The views point into the query, which must outlive them. The loop runs one step past the end to
// close the last word: "ab  c" gives "ab" at i = 2 and "c" at i = 5.
QList<QStringView> words(const QString& query) {
    QList<QStringView> result;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool space = i == query.size() || query.at(i).isSpace();
        if (space && start >= 0) {
            result.append(QStringView(query).sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return result;
}

} // namespace

bool BrowserPage::isWebURL(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool BrowserPage::matches(const QString& query) const {
    return matches(query, searchLocale());
}

QString BrowserPage::searchLocale() {
    return QLocale(AppLanguages::rawValue(Localization::shared().resolvedLanguage())).name();
}

bool BrowserPage::matches(const QString& query, const QString& locale) const {
    const QString name = LinkBrowsers::displayName(browser);
    // Each word may be found in a different text: "blue news" fits a page titled "blue" whose
    // address contains "news". A query without words fits every page.
    for (const QStringView word : words(query)) {
        if (!UnicodeText::localizedContains(title, word, locale) &&
            !UnicodeText::localizedContains(url, word, locale) && !UnicodeText::localizedContains(name, word, locale)) {
            return false;
        }
    }
    return true;
}
