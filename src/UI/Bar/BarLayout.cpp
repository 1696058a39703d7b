#include "UI/Bar/BarLayout.h"

#include "Language/Localization.h"
#include "UI/Theme/QuillfenTypography.h"
#include "UI/Toolbar/BarFilterGroups.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

BarLayout::BarLayout(QObject* parent) : QObject(parent) {
    connect(this, &BarLayout::inputsChanged, this, &BarLayout::widthsChanged);
}

BarLayoutMeasures BarLayout::measure(qreal width, bool browser, bool hasUndoableDeletion, bool iCloudSync,
                                     qreal pinboardTabsContentWidth, qreal filterGroupContentWidth) {
    BarLayoutMeasures m;
    const bool undoable = !browser && hasUndoableDeletion;
    m.compact = width < compactBelow;
    // The undo button takes room from the filters, so they stay compact a little longer with it.
    m.filtersCompact = width < (undoable ? fullFiltersWithUndoFrom : fullFiltersFrom);
    m.showBrandName = !m.filtersCompact;
    m.showSync = !m.compact && iCloudSync;
    m.showUndo = !m.compact && undoable;

    m.spacing = m.compact ? 8 : 12;
    m.padding = m.compact ? 14 : 20;
    m.largestTabsWidth = m.compact ? 180 : 280;
    m.largestSearchWidth = m.compact ? 210 : 300;
    m.brandWidth = m.filtersCompact ? 25 : 104;

    const qreal standardFilters = browser ? BarFilterGroups::browserGroupWidth(m.filtersCompact)
                                          : BarFilterGroups::clipGroupWidth(m.filtersCompact);
    const int optionalButtons = int(m.showSync) + int(m.showUndo);
    const qreal fixed = m.brandWidth + 2 * m.padding + 1 + standardFilters + buttonSize + buttonSize * optionalButtons +
                        m.spacing * (optionalButtons + 7);
    // Filter titles wider than the standard buttons (other languages) show whole as long as the
    // tabs and the search box keep their least room; past that they are cut.
    const qreal wider = std::clamp(filterGroupContentWidth - standardFilters, qreal(0),
                                   std::max(width - fixed - leastAvailable, qreal(0)));
    m.filterGroupWidth = standardFilters + wider;
    m.available = std::max(width - fixed - wider, leastAvailable);
    m.tabsAllotment = std::min(std::max(m.available * 0.46, qreal(80)), m.largestTabsWidth);
    // Tabs too long for their allotment scroll inside it; tabs that need less leave the rest to the
    // flexible space, so the search box keeps the width it has from the allotment.
    m.pinboardTabsWidth = std::min(m.tabsAllotment, pinboardTabsContentWidth);
    m.searchBoxWidth = std::min(std::max(m.available - m.tabsAllotment, qreal(70)), m.largestSearchWidth);
    return m;
}

qreal BarLayout::tabsContentWidth(const QStringList& pinboardNames, const QFont& font) {
    const QFontMetricsF metrics(font);
    const auto textWidth = [&](const QString& text) { return std::ceil(metrics.horizontalAdvance(text)); };
    // Pills have 12 points of padding each side; the Browser pill adds its symbol (11) and gap (6),
    // a pinboard pill its dot (7) and gap (6); then the New Pinboard button, 2-point gaps between
    // the items and a 3-point inset on both sides.
    qreal total = textWidth(localized(QStringLiteral("History"))) + 24;
    total += textWidth(localized(QStringLiteral("Browser"))) + 24 + 11 + 6;
    for (const QString& name : pinboardNames)
        total += textWidth(name) + 24 + 7 + 6;
    total += 26 + 2 * (pinboardNames.size() + 2) + 6;
    return total;
}

qreal BarLayout::tabsContentWidth(const QStringList& pinboardNames) {
    return tabsContentWidth(pinboardNames, QuillfenTypography::system(12, QFont::Medium));
}

BarLayoutMeasures BarLayout::measures() const {
    return measure(m_width, m_browser, m_hasUndoableDeletion, m_iCloudSync, m_pinboardTabsContentWidth,
                   m_filterGroupContentWidth);
}

void BarLayout::setWidth(qreal width) {
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    Q_EMIT inputsChanged();
}

void BarLayout::setBrowser(bool browser) {
    if (m_browser == browser)
        return;
    m_browser = browser;
    Q_EMIT inputsChanged();
}

void BarLayout::setHasUndoableDeletion(bool undoable) {
    if (m_hasUndoableDeletion == undoable)
        return;
    m_hasUndoableDeletion = undoable;
    Q_EMIT inputsChanged();
}

void BarLayout::setICloudSync(bool on) {
    if (m_iCloudSync == on)
        return;
    m_iCloudSync = on;
    Q_EMIT inputsChanged();
}

void BarLayout::setPinboardTabsContentWidth(qreal width) {
    if (qFuzzyCompare(m_pinboardTabsContentWidth + 1, width + 1))
        return;
    m_pinboardTabsContentWidth = width;
    Q_EMIT inputsChanged();
}

void BarLayout::setFilterGroupContentWidth(qreal width) {
    if (qFuzzyCompare(m_filterGroupContentWidth + 1, width + 1))
        return;
    m_filterGroupContentWidth = width;
    Q_EMIT widthsChanged();
}
