#pragma once

#include "BrowserLinks/BrowserLinkSession.h"
#include "BrowserLinks/BrowserPageList.h"
#include "BrowserLinks/BrowserReadQueue.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Workspace;

// The model of the Paste Bar's Browser section: reads the browsers' open pages in the background,
// one browser after the other, keeps each browser's latest result, filters the pages by the bar's
// search text and a browser, and keeps the selection that clicks and keys change. Main thread
// only; answers of an ended or replaced read are dropped by its generation. The shown pages are
// filtered once per answer, search or browser filter, never per click or key.
class BrowserShelfModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the shared model.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // The browser filter as a raw value; empty for every browser.
    Q_PROPERTY(QString browserFilter READ browserFilter WRITE setBrowserFilter NOTIFY browserFilterChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSessionOpen READ isOpen NOTIFY isSessionOpenChanged)
    // The visible pages for the strip, one row each: pageID, browser, browserName, bundleID, icon,
    // title (as shown), url, selected.
    Q_PROPERTY(BrowserPageList* pageModel READ pageModel CONSTANT)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pagesChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString focusedID READ focusedIDText NOTIFY focusedIDChanged)
    // The focused page's row, else -1.
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedIDChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY queryChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY queryChanged)
    Q_PROPERTY(QString emptyHint READ emptyHint NOTIFY pagesChanged)
public:
    using Reader = BrowserReadQueue::Reader;

    // Without a reader the platform's browser sessions are read.
    explicit BrowserShelfModel(Reader reader = {}, QObject* parent = nullptr);
    ~BrowserShelfModel() override;
    static BrowserShelfModel& shared();

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    std::optional<LinkBrowser> browser() const { return m_browser; }
    void setBrowser(std::optional<LinkBrowser> browser);
    QString browserFilter() const;
    void setBrowserFilter(const QString& raw);
    bool isLoading() const { return m_isLoading; }
    bool isOpen() const { return session.isOpen(); }
    quint64 generation() const { return session.generation(); }
    const std::map<LinkBrowser, BrowserPageResult>& results() const { return session.results(); }
    const QSet<QString>& selectedIDs() const { return list.selection(); }
    std::optional<QString> focusedID() const { return m_focusedID; }

    QList<BrowserPage> pages() const { return list.pages(); }
    QList<BrowserPage> selectedPages() const { return list.selectedPages(); }
    // The pages of a card's context menu: the selection when the card is selected, else the card.
    QList<BrowserPage> contextPages(const QString& id) const;
    // The pages' addresses in display order, one per line; none when the list is empty, a page is no
    // longer shown as it was, or an address is not a web address.
    std::optional<QString> text(const QList<BrowserPage>& list) const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void end();
    Q_INVOKABLE void selectFirst();
    Q_INVOKABLE void select(const QString& id, bool extending);
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clearSelection();

    BrowserPageList* pageModel() { return &list; }
    int pageCount() const { return int(list.pages().size()); }
    int selectedCount() const { return int(list.selection().size()); }
    QString focusedIDText() const { return m_focusedID.value_or(QString()); }
    int focusedRow() const { return m_focusedID ? int(list.row(*m_focusedID)) : -1; }
    QString emptySymbol() const;
    QString emptyTitle() const;
    QString emptyHint() const;
    // A card's title: its page's title unless blank, else the address's host, else the address.
    static QString cardTitle(const BrowserPage& page);
    // The picture of the browser's application: image://appicon/<id> of the first of its desktop-file
    // ids that is installed; empty when none is or its icon cannot be found, and its cards show its
    // initial instead.
    static QString iconSource(LinkBrowser browser, const Workspace& workspace);

Q_SIGNALS:
    void queryChanged();
    void browserFilterChanged();
    void isLoadingChanged();
    void isSessionOpenChanged();
    // The shown pages are others: a read answered, the search or the browser filter changed.
    void pagesChanged();
    void selectionChanged();
    void focusedIDChanged();

private:
    void deliver(quint64 generation, const BrowserPageResult& result);
    void setLoading(bool loading);
    // Filters the results anew into the shown pages.
    void showPages();
    void setSelection(const QSet<QString>& ids, const std::optional<QString>& focused,
                      const std::optional<QString>& anchor);

    const Reader reader;
    BrowserLinkSession session;
    BrowserReadQueue queue;
    QSet<LinkBrowser> pending;
    QString m_query;
    std::optional<LinkBrowser> m_browser;
    // Looked up again with every refresh: a browser may be installed meanwhile.
    std::map<LinkBrowser, QString> icons;
    bool m_isLoading = false;
    BrowserPageList list;
    std::optional<QString> m_focusedID;
    std::optional<QString> anchorID;
};
