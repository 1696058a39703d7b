#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The model of the Paste Bar's Browser section: the bar's search text mirrored as its query and
// whether a read of the open pages is under way. Reading the browsers' pages is not available on
// this platform yet, so a read finds no pages.
class BrowserShelfModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Use the shared model.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSessionOpen READ isSessionOpen NOTIFY isSessionOpenChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY queryChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY queryChanged)
public:
    explicit BrowserShelfModel(QObject* parent = nullptr);
    static BrowserShelfModel& shared();

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool isLoading() const { return m_isLoading; }
    bool isSessionOpen() const { return m_isSessionOpen; }
    int generation() const { return m_generation; }
    // The empty state of the section: why no page is shown.
    QString emptySymbol() const;
    QString emptyTitle() const;

    // Ends the section's reading; late results of the ended read are ignored.
    Q_INVOKABLE void end();
    // Starts a new read of the open pages.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void selectFirst();

Q_SIGNALS:
    void queryChanged();
    void isLoadingChanged();
    void isSessionOpenChanged();

private:
    void setLoading(bool loading);
    void setSessionOpen(bool open);

    QString m_query;
    bool m_isLoading = false;
    bool m_isSessionOpen = false;
    int m_generation = 0;
};
