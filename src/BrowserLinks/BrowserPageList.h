#pragma once

#include "BrowserLinks/BrowserPage.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <map>

// The rows of a list of open pages, the Browser section's strip or the Browser Links panel: the
// pages shown, in order, and which of them are selected. A page is found by its id through an
// index, and a change of the selection tells the view only the rows it changed, so that stepping
// through or copying a session of a hundred thousand tabs costs what the step changes, not the
// length of the list.
class BrowserPageList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model that shows the pages.")
public:
    enum Role {
        PageIDRole = Qt::UserRole + 1,
        BrowserRole,
        BrowserNameRole,
        BundleIDRole,
        IconRole,
        TitleRole,
        URLRole,
        SelectedRole,
        // The page's own title, blank as it may be.
        PageTitleRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the rows; the selected pages still among them stay selected unless `keepSelection`
    // is false, which empties the selection with the rows it told anyway.
    void reset(const QList<BrowserPage>& pages, const std::map<LinkBrowser, QString>& icons, bool keepSelection = true);
    const QList<BrowserPage>& pages() const { return m_pages; }
    // The row of the page with that id, else -1.
    qsizetype row(const QString& id) const { return rows.value(id, -1); }

    // Only ids of rows are kept. True when the selection changed.
    bool setSelection(const QSet<QString>& ids);
    const QSet<QString>& selection() const { return selected; }
    // The selected pages in row order.
    QList<BrowserPage> selectedPages() const;
    // The rows in order; a row named twice counts once.
    static QList<qsizetype> sortedRows(QList<qsizetype> rows);

private:
    void tellSelected(QList<qsizetype> changed);

    QList<BrowserPage> m_pages;
    QHash<QString, qsizetype> rows;
    QSet<QString> selected;
    std::map<LinkBrowser, QString> icons;
};
