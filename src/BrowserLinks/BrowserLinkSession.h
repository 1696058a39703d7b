#pragma once

#include "BrowserLinks/BrowserPage.h"

#include <QSet>
#include <map>
#include <optional>

// One series of browser reads for a list of pages: the latest result of each browser, the search
// text, and the generation that tells whether a late result still belongs. Main thread only.
class BrowserLinkSession {
public:
    quint64 generation() const { return m_generation; }
    bool isOpen() const { return m_isOpen; }
    const std::map<LinkBrowser, BrowserPageResult>& results() const { return m_results; }
    QString query;

    // Starts a series: a new generation, open, no results. Returns the generation to hand to reads.
    quint64 begin();
    // Takes a read's result when the series that asked for it is still the open one.
    bool accept(quint64 readGeneration, const BrowserPageResult& result);
    void end();

    // The results' pages in browser order that match the query.
    QList<BrowserPage> pages() const { return pages(query); }
    // The same for another query, of one browser when given. One pass over the pages, the
    // locale taken once: every list of a session's pages is filtered here.
    QList<BrowserPage> pages(const QString& query, std::optional<LinkBrowser> only = std::nullopt) const;
    // The addresses of the listed pages among the ids, in list order, one per line.
    QString selectedURLs(const QSet<QString>& ids) const;

private:
    quint64 m_generation = 0;
    bool m_isOpen = false;
    std::map<LinkBrowser, BrowserPageResult> m_results;
};
