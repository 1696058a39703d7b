#pragma once

#include "Models/ClipSearchFilter.h"
#include "Models/ClipSourceApp.h"
#include "UI/Toolbar/BarFilterField.h"
#include "UI/Toolbar/BarFilterOption.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class ClipboardStore;

// The filter groups at the end of the bar's top bar: for the history and pinboards, the content
// type, source application and copy date filters; for the browser source, the browser filter.
// Option lists, titles, current choices and widths are worked out here from the store's search
// filter on every read; a choice writes one field of that filter and keeps the other two.
class BarFilterGroups : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList typeOptions READ typeOptionsList NOTIFY changed)
    Q_PROPERTY(QVariantList sourceOptions READ sourceOptionsList NOTIFY changed)
    Q_PROPERTY(QVariantList dateOptions READ dateOptionsList NOTIFY changed)
    Q_PROPERTY(QVariantList browserOptions READ browserOptionsList NOTIFY changed)
    Q_PROPERTY(QString typeTitle READ typeTitle NOTIFY changed)
    Q_PROPERTY(QString sourceTitle READ sourceTitle NOTIFY changed)
    Q_PROPERTY(QString dateTitle READ dateTitle NOTIFY changed)
    Q_PROPERTY(QString browserTitle READ browserTitle NOTIFY changed)
    Q_PROPERTY(QString typeSelectedID READ typeSelectedID NOTIFY changed)
    Q_PROPERTY(QString sourceSelectedID READ sourceSelectedID NOTIFY changed)
    Q_PROPERTY(QString dateSelectedID READ dateSelectedID NOTIFY changed)
    Q_PROPERTY(bool typeActive READ typeActive NOTIFY changed)
    Q_PROPERTY(bool sourceActive READ sourceActive NOTIFY changed)
    Q_PROPERTY(bool dateActive READ dateActive NOTIFY changed)
    // The browser shelf's choice as a raw value ("chrome", "chromium", "edge"); empty for every browser.
    Q_PROPERTY(QString browserID READ browserID WRITE setBrowserID NOTIFY changed)
public:
    // Without a store the shared store is used.
    explicit BarFilterGroups(ClipboardStore* store = nullptr, QObject* parent = nullptr);

    static QList<BarFilterOption> typeOptions();
    QList<BarFilterOption> sourceOptions() const;
    static QList<BarFilterOption> dateOptions();
    static QList<BarFilterOption> browserOptions();

    QString typeTitle() const;
    QString sourceTitle() const;
    QString dateTitle() const;
    QString browserTitle() const;
    QString typeSelectedID() const;
    QString sourceSelectedID() const;
    QString dateSelectedID() const;
    bool typeActive() const;
    bool sourceActive() const;
    bool dateActive() const;
    QString browserID() const { return m_browserID; }
    void setBrowserID(const QString& id);

    Q_INVOKABLE void selectType(const QString& id);
    Q_INVOKABLE void selectSource(const QString& id);
    Q_INVOKABLE void selectDate(const QString& id);
    // Reports the browser with that raw value through browserSelected (empty: every browser).
    Q_INVOKABLE void selectBrowser(const QString& id);
    // Asks the browser shelf to reload its pages.
    Q_INVOKABLE void refreshBrowser() { Q_EMIT refreshRequested(); }

    static QSizeF buttonSize(BarFilterField field, bool compact);
    Q_INVOKABLE QSizeF buttonSize(const QString& field, bool compact) const;
    Q_INVOKABLE static QSizeF browserElementSize(bool compact);
    Q_INVOKABLE static qreal spacing() { return 6; }
    Q_INVOKABLE static qreal clipGroupWidth(bool compact);
    Q_INVOKABLE static qreal browserGroupWidth(bool compact);
    // The width of one element of a group given `groupWidth`: its standard width, plus its part of
    // what the group has beyond its standard width, in proportion to what it wants beyond its own.
    Q_INVOKABLE static qreal fittedWidth(qreal standard, qreal wanted, qreal groupStandard, qreal groupWanted,
                                         qreal groupWidth);
    // Puts the name into a looked-up title such as "Type · %@".
    static QString fillTitle(const QString& format, const QString& name);

Q_SIGNALS:
    void changed();
    void browserSelected(const QString& id);
    void refreshRequested();

private:
    ClipboardStore& store() const;
    ClipSearchFilter filter() const;
    void setFilter(const ClipSearchFilter& filter);
    QVariantList typeOptionsList() const { return BarFilterOption::toVariantList(typeOptions()); }
    QVariantList sourceOptionsList() const { return BarFilterOption::toVariantList(sourceOptions()); }
    QVariantList dateOptionsList() const { return BarFilterOption::toVariantList(dateOptions()); }
    QVariantList browserOptionsList() const { return BarFilterOption::toVariantList(browserOptions()); }

    QPointer<ClipboardStore> m_store;
    QString m_browserID;
};
