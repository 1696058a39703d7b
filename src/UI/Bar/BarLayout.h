#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The top bar's measures at one width. Recomputed from the inputs on every read; no mode is kept,
// so resizing moves the row between compact, regular and full layouts continuously.
struct BarLayoutMeasures {
    bool compact = false;
    bool filtersCompact = false;
    bool showBrandName = true;
    bool showSync = false;
    bool showUndo = false;
    qreal spacing = 12;
    qreal padding = 20;
    qreal largestTabsWidth = 280;
    qreal largestSearchWidth = 300;
    qreal brandWidth = 104;
    qreal filterGroupWidth = 366;
    qreal available = 150;
    qreal tabsAllotment = 80;
    // At most the allotment; a longer row of tabs scrolls inside it.
    qreal pinboardTabsWidth = 80;
    qreal searchBoxWidth = 70;

    bool operator==(const BarLayoutMeasures&) const = default;
};

// Layout arithmetic of the bar's top bar, bound to by the QML row. QML feeds the width offered to
// the row and the observed state it depends on; everything else is derived.
class BarLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(bool browser READ browser WRITE setBrowser NOTIFY inputsChanged)
    Q_PROPERTY(bool hasUndoableDeletion READ hasUndoableDeletion WRITE setHasUndoableDeletion NOTIFY inputsChanged)
    Q_PROPERTY(bool iCloudSync READ iCloudSync WRITE setICloudSync NOTIFY inputsChanged)
    Q_PROPERTY(qreal pinboardTabsContentWidth READ pinboardTabsContentWidth WRITE setPinboardTabsContentWidth NOTIFY
                   inputsChanged)
    // The width the filter group needs to show its titles whole; 0 for its standard width.
    Q_PROPERTY(qreal filterGroupContentWidth READ filterGroupContentWidth WRITE setFilterGroupContentWidth NOTIFY
                   widthsChanged)

    Q_PROPERTY(bool compact READ compact NOTIFY inputsChanged)
    Q_PROPERTY(bool filtersCompact READ filtersCompact NOTIFY inputsChanged)
    Q_PROPERTY(bool showSync READ showSync NOTIFY inputsChanged)
    Q_PROPERTY(bool showUndo READ showUndo NOTIFY inputsChanged)
    Q_PROPERTY(bool showBrandName READ showBrandName NOTIFY inputsChanged)
    Q_PROPERTY(qreal spacing READ spacing NOTIFY inputsChanged)
    Q_PROPERTY(qreal padding READ padding NOTIFY inputsChanged)
    Q_PROPERTY(qreal brandWidth READ brandWidth NOTIFY inputsChanged)
    Q_PROPERTY(qreal filterGroupWidth READ filterGroupWidth NOTIFY widthsChanged)
    Q_PROPERTY(qreal pinboardTabsWidth READ pinboardTabsWidth NOTIFY widthsChanged)
    Q_PROPERTY(qreal searchBoxWidth READ searchBoxWidth NOTIFY widthsChanged)
public:
    static constexpr qreal compactBelow = 984;
    static constexpr qreal fullFiltersFrom = 1100;
    static constexpr qreal fullFiltersWithUndoFrom = 1144;
    static constexpr qreal buttonSize = 32;
    // The least width left to the tabs and the search box together.
    static constexpr qreal leastAvailable = 150;

    explicit BarLayout(QObject* parent = nullptr);

    static BarLayoutMeasures measure(qreal width, bool browser, bool hasUndoableDeletion, bool iCloudSync,
                                     qreal pinboardTabsContentWidth, qreal filterGroupContentWidth = 0);

    // The width the pinboard tabs row needs for these pinboard names, measured in `font` (the
    // tabs' system font of size 12, medium weight, when none is given).
    static qreal tabsContentWidth(const QStringList& pinboardNames, const QFont& font);
    Q_INVOKABLE static qreal tabsContentWidth(const QStringList& pinboardNames);

    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool browser() const { return m_browser; }
    void setBrowser(bool browser);
    bool hasUndoableDeletion() const { return m_hasUndoableDeletion; }
    void setHasUndoableDeletion(bool undoable);
    bool iCloudSync() const { return m_iCloudSync; }
    void setICloudSync(bool on);
    qreal pinboardTabsContentWidth() const { return m_pinboardTabsContentWidth; }
    void setPinboardTabsContentWidth(qreal width);
    qreal filterGroupContentWidth() const { return m_filterGroupContentWidth; }
    void setFilterGroupContentWidth(qreal width);

    BarLayoutMeasures measures() const;
    bool compact() const { return measures().compact; }
    bool filtersCompact() const { return measures().filtersCompact; }
    bool showSync() const { return measures().showSync; }
    bool showUndo() const { return measures().showUndo; }
    bool showBrandName() const { return measures().showBrandName; }
    qreal spacing() const { return measures().spacing; }
    qreal padding() const { return measures().padding; }
    qreal brandWidth() const { return measures().brandWidth; }
    qreal filterGroupWidth() const { return measures().filterGroupWidth; }
    qreal pinboardTabsWidth() const { return measures().pinboardTabsWidth; }
    qreal searchBoxWidth() const { return measures().searchBoxWidth; }

Q_SIGNALS:
    void inputsChanged();
    // The filter group's, the tabs' and the search box's widths, which also follow the filter
    // titles: the group's titles depend on the compact flag, which must not depend on them in turn.
    void widthsChanged();

private:
    qreal m_width = 0;
    bool m_browser = false;
    bool m_hasUndoableDeletion = false;
    bool m_iCloudSync = false;
    qreal m_pinboardTabsContentWidth = 0;
    qreal m_filterGroupContentWidth = 0;
};
