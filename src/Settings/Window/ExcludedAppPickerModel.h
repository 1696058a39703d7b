#pragma once

#include "Platform/Workspace.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class Settings;

// The applications "Add App…" offers: the installed ones by name, narrowed by a search text, those
// already excluded marked, one of them current for the keyboard. The application folders are read
// off the main thread; a list read for an earlier opening is dropped.
class ExcludedAppPickerModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the picker window")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow NOTIFY currentChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY currentChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    // What the empty list says; empty while there are rows or while the list is read.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, IconRole, HasIconRole, ExcludedRole };
    // Runs on a worker thread.
    using Source = std::function<QList<InstalledApplication>()>;

    ExcludedAppPickerModel(Settings& settings, Source source, QObject* parent = nullptr);
    ~ExcludedAppPickerModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Reads the installed applications again; the rows shown stay until the new list arrives.
    void reload();

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int currentRow() const { return m_currentRow; }
    // Out of range: no row is current.
    void setCurrentRow(int row);
    // The current row's application is not excluded yet.
    bool canAdd() const;
    bool isLoading() const { return m_loading; }
    QString emptyText() const;

    // Up and Down: the row `step` rows away, stopping at the first and the last.
    Q_INVOKABLE void moveSelection(int step);
    // Return: excludes the current row's application; false when there was none to exclude.
    Q_INVOKABLE bool addCurrent();
    // A double click: makes the row current and excludes its application.
    Q_INVOKABLE bool addRow(int row);

    // How well `query` finds the application: 0 when its name starts with it, 1 when a word of the
    // name does, 2 when every word of it is somewhere in the name or the identifier; nothing when
    // it does not match. An empty query finds every application, as 2.
    static std::optional<int> rank(const InstalledApplication& application, const QString& query);

Q_SIGNALS:
    void searchTextChanged();
    void currentChanged();
    void loadingChanged();
    void emptyTextChanged();

private:
    void adopt(QList<InstalledApplication> applications);
    void refilter();
    bool isExcluded(const QString& id) const;
    void exclusionsChanged();

    Settings& settings;
    Source source;
    // Every application but the program itself, in name order.
    QList<InstalledApplication> all;
    QList<InstalledApplication> shown;
    QString m_searchText;
    int m_currentRow = -1;
    bool m_loading = false;
    bool everRead = false;
    quint64 generation = 0;
};
