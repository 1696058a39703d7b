#pragma once

#include "BrowserLinks/LinkBrowser.h"

#include <QList>
#include <QString>
#include <optional>

// One open web page of one read. Its id ("chrome:2:5": browser, 1-based window and tab) holds
// only within that read.
struct BrowserPage {
    QString id;
    LinkBrowser browser = LinkBrowser::chrome;
    QString title;
    QString url;

    bool operator==(const BrowserPage&) const = default;

    // An http or https address with a host.
    static bool isWebURL(const QString& text);
    // Every whitespace-separated word of the query occurs in the title, the address or the
    // browser's name, by the interface language's collation ignoring case and accents.
    bool matches(const QString& query) const;
    bool matches(const QString& query, const QString& locale) const;
    // The locale the one-argument match compares by; a long list is matched once with it.
    static QString searchLocale();
};

// The outcome of reading one browser.
struct BrowserPageResult {
    LinkBrowser browser = LinkBrowser::chrome;
    // Empty whenever the read failed.
    QList<BrowserPage> tabs;
    // Stored as it stands, never shown: its presence tells that something failed.
    std::optional<QString> errorMessage;
    std::optional<int> errorCode;
    qint64 elapsedMs = 0;

    bool operator==(const BrowserPageResult&) const = default;
};
