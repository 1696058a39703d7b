/*
 * Translates between the clipboard store's search filter and what the toolbar shows. Nothing read
 * from the store is kept here: its signals and the language change all lead to the single
 * `changed` signal, after which QML reads the properties afresh. A choice of type, source or date
 * copies the whole filter, alters one field and sets it back, so the display follows from the
 * store. The browser choice takes another path: selectBrowser only reports it, and m_browserID
 * moves when setBrowserID is called.
 */
#include "UI/Toolbar/BarFilterGroups.h"

#include "BrowserLinks/LinkBrowser.h"
#include "Language/Localization.h"
#include "Store/ClipboardStore.h"

#include <algorithm>
#include <cmath>

BarFilterGroups::BarFilterGroups(ClipboardStore* store, QObject* parent) : QObject(parent), m_store(store) {
    // The parameter hides the method of the same name, hence `this->`. With a null parameter this
    // is the shared store.
    ClipboardStore& observed = this->store();
    connect(&observed, &ClipboardStore::searchFilterChanged, this, &BarFilterGroups::changed);
    connect(&observed, &ClipboardStore::historyChanged, this, &BarFilterGroups::changed);
    connect(&observed, &ClipboardStore::pinboardsChanged, this, &BarFilterGroups::changed);
    connect(&observed, &ClipboardStore::sourceChanged, this, &BarFilterGroups::changed);
    connect(&Localization::shared(), &Localization::languageDidChange, this, &BarFilterGroups::changed);
}

ClipboardStore& BarFilterGroups::store() const {
    return m_store ? *m_store : ClipboardStore::shared();
}

ClipSearchFilter BarFilterGroups::filter() const {
    return store().searchFilter();
}

void BarFilterGroups::setFilter(const ClipSearchFilter& filter) {
    store().setSearchFilter(filter);
}

QString BarFilterGroups::fillTitle(const QString& format, const QString& name) {
    QString title = format;
    // Translations may use the numbered placeholder, so both forms are brought to "%@" first.
    // "Type · %1$@" with the name "Text" becomes "Type · Text"; a format without a placeholder
    // comes back without the name.
    title.replace(QLatin1String("%1$@"), QLatin1String("%@"));
    const qsizetype at = title.indexOf(QLatin1String("%@"));
    // The name is put in once and never read as a format itself.
    return at < 0 ? title : title.left(at) + name + title.mid(at + 2);
}

QList<BarFilterOption> BarFilterGroups::typeOptions() {
    // The empty identifier is what typeSelectedID returns when no type is set, so this entry is
    // then the checked one.
    QList<BarFilterOption> options{{QString(), localized(QStringLiteral("All Types"))}};
    for (const ClipType type : allClipTypes())
        options.append({rawValue(type), label(type)});
    return options;
}

QList<BarFilterOption> BarFilterGroups::sourceOptions() const {
    QList<BarFilterOption> options{{QString(), localized(QStringLiteral("All Apps"))}};
    for (const ClipSourceApp& app : store().searchSourceApps())
        options.append({app.id, app.name});
    // A chosen application stays listed when none of the shown clips comes from it any more.
    if (const auto chosen = filter().sourceBundleID) {
        const bool listed = std::any_of(options.cbegin(), options.cend(), [&](const BarFilterOption& option) {
            return UnicodeText::equal(option.id, *chosen);
        });
        // The filter holds only an identifier, so that also has to serve as the menu text here.
        if (!listed)
            options.append({*chosen, *chosen});
    }
    return options;
}

QList<BarFilterOption> BarFilterGroups::dateOptions() {
    // No empty entry is added as in the other lists: the date filter is not optional, and its
    // unfiltered state is the value anyTime.
    QList<BarFilterOption> options;
    for (const ClipDateFilter date : allClipDateFilters())
        options.append({rawValue(date), label(date)});
    return options;
}

QList<BarFilterOption> BarFilterGroups::browserOptions() {
    QList<BarFilterOption> options{{QString(), localized(QStringLiteral("All Browsers"))}};
    // The browsers the shelf reads, in their fixed order; their names are not translated.
    for (const LinkBrowser browser : LinkBrowsers::all())
        options.append({LinkBrowsers::rawValue(browser), LinkBrowsers::displayName(browser)});
    return options;
}

QString BarFilterGroups::typeTitle() const {
    const auto type = filter().type;
    return fillTitle(localized(QStringLiteral("Type · %@")), type ? label(*type) : localized(QStringLiteral("All")));
}

QString BarFilterGroups::sourceTitle() const {
    QString name = localized(QStringLiteral("All"));
    if (const auto chosen = filter().sourceBundleID) {
        // The name is looked up in the option list because the filter has only the identifier. As
        // sourceOptions adds a missing choice, an application without clips still gets a title:
        // for the identifier "notes" it is "Source · notes".
        for (const BarFilterOption& option : sourceOptions()) {
            if (UnicodeText::equal(option.id, *chosen)) {
                name = option.title;
                break;
            }
        }
    }
    return fillTitle(localized(QStringLiteral("Source · %@")), name);
}

QString BarFilterGroups::dateTitle() const {
    const ClipDateFilter date = filter().date;
    // The closed button says "Any" after "Time ·", while the other dates use the same label as in
    // the menu.
    const QString name = date == ClipDateFilter::anyTime ? localized(QStringLiteral("Any")) : label(date);
    return fillTitle(localized(QStringLiteral("Time · %@")), name);
}

QString BarFilterGroups::browserTitle() const {
    // An identifier that names no known browser reads as all browsers.
    if (const std::optional<LinkBrowser> browser = LinkBrowsers::fromRawValue(m_browserID))
        return LinkBrowsers::displayName(*browser);
    return localized(QStringLiteral("All Browsers"));
}

QString BarFilterGroups::typeSelectedID() const {
    const auto type = filter().type;
    return type ? rawValue(*type) : QString();
}

QString BarFilterGroups::sourceSelectedID() const {
    return filter().sourceBundleID.value_or(QString());
}

QString BarFilterGroups::dateSelectedID() const {
    return rawValue(filter().date);
}

bool BarFilterGroups::typeActive() const {
    return filter().type.has_value();
}

bool BarFilterGroups::sourceActive() const {
    return filter().sourceBundleID.has_value();
}

bool BarFilterGroups::dateActive() const {
    return filter().date != ClipDateFilter::anyTime;
}

void BarFilterGroups::setBrowserID(const QString& id) {
    if (m_browserID == id)
        return;
    m_browserID = id;
    Q_EMIT changed();
}

void BarFilterGroups::selectType(const QString& id) {
    ClipSearchFilter next = filter();
    next.type = clipTypeFromRawValue(id);
    setFilter(next);
}

void BarFilterGroups::selectSource(const QString& id) {
    ClipSearchFilter next = filter();
    // An empty identifier must become an absent value: sourceActive asks only whether there is
    // one, so a stored empty string would show the filter as active.
    next.sourceBundleID = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    setFilter(next);
}

void BarFilterGroups::selectDate(const QString& id) {
    ClipSearchFilter next = filter();
    // An identifier that names no date filter clears the filter.
    next.date = clipDateFilterFromRawValue(id).value_or(ClipDateFilter::anyTime);
    setFilter(next);
}

void BarFilterGroups::selectBrowser(const QString& id) {
    // Unknown identifiers are reported as empty, meaning every browser. The current choice is not
    // touched here.
    Q_EMIT browserSelected(LinkBrowsers::fromRawValue(id) ? id : QString());
}

QSizeF BarFilterGroups::buttonSize(const QString& field, bool compact) const {
    const auto named = BarFilterFields::fromName(field);
    // An unknown name gives Qt's invalid size, whose width and height are -1, and not a zero size.
    return named ? buttonSize(*named, compact) : QSizeF();
}

QSizeF BarFilterGroups::buttonSize(BarFilterField field, bool compact) {
    switch (field) {
    case BarFilterField::type:
        return {compact ? 88.0 : 104.0, 32};
    case BarFilterField::source:
        return {compact ? 100.0 : 128.0, 32};
    case BarFilterField::date:
        return {compact ? 100.0 : 122.0, 32};
    }
    return {};
}

QSizeF BarFilterGroups::browserElementSize(bool compact) {
    return {compact ? 100.0 : 128.0, 32};
}

qreal BarFilterGroups::clipGroupWidth(bool compact) {
    // Three buttons have two gaps between them: 104 + 128 + 122 + 12 = 366 in the standard layout,
    // 88 + 100 + 100 + 12 = 300 in the compact one.
    qreal width = 2 * spacing();
    for (const BarFilterField field : BarFilterFields::allCases())
        width += buttonSize(field, compact).width();
    return width;
}

qreal BarFilterGroups::browserGroupWidth(bool compact) {
    // The label, the browser filter and the 32-point refresh button.
    return 2 * browserElementSize(compact).width() + 32 + 2 * spacing();
}

qreal BarFilterGroups::fittedWidth(qreal standard, qreal wanted, qreal groupStandard, qreal groupWanted,
                                   qreal groupWidth) {
    // Also keeps the division below from having a zero or negative divisor.
    if (wanted <= standard || groupWanted <= groupStandard)
        return standard;
    // The share of the extra width that is available, held between 0 and 1, so a group narrower
    // than its standard width does not shrink its elements in proportion. With a group standard of
    // 366, 446 wanted and 406 given, it is 40 / 80 = 0.5.
    const qreal part = std::clamp((groupWidth - groupStandard) / (groupWanted - groupStandard), qreal(0), qreal(1));
    // An element of 104 that wants 144 gets 104 + 40 * 0.5 = 124 at a share of 0.5. Rounding down
    // keeps the elements together from exceeding the group's width; at the full share the wanted
    // width is returned unrounded.
    return part >= 1 ? wanted : std::floor(standard + (wanted - standard) * part);
}
