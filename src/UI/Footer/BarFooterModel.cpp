/*
 * Derives the footer's state and texts on demand from the store, the settings and a few values
 * pushed in by the view. Little is cached: the constructor and the setters route their sources'
 * notifications into the one signal changed(), after which bindings read the getters again. The
 * width is also handed to the nested selection model, which does its own measuring. Placeholder
 * handling for counts and the shortcut lives here too, and withCount() also serves callers outside
 * the footer.
 */
#include "UI/Footer/BarFooterModel.h"

#include "Language/Localization.h"
#include "Settings/Model/Settings.h"
#include "Settings/Model/ShortcutNames.h"
#include "Store/ClipboardStore.h"
#include "UI/Footer/BarSelectionBarModel.h"
#include "UI/Strip/ClipRelativeDate.h"

#include <QLocale>
#include <QRegularExpression>

// The selection model gets the store pointer as passed, null included, and resolves the shared
// store by itself.
BarFooterModel::BarFooterModel(ClipboardStore* store, Settings* settings, QObject* parent)
    : QObject(parent), m_store(store), m_settings(settings), m_selection(new BarSelectionBarModel(store, this)) {
    // The parameter hides the method of the same name, hence this->; the method returns the shared
    // store when the parameter is null.
    ClipboardStore& observed = this->store();
    for (const auto signal : {&ClipboardStore::sourceChanged, &ClipboardStore::multiSelectedIDsChanged,
                              &ClipboardStore::searchFilterChanged})
        connect(&observed, signal, this, &BarFooterModel::changed);
    connect(&this->settings(), &Settings::askAIShortcutChanged, this, &BarFooterModel::changed);
    connect(&Localization::shared(), &Localization::languageDidChange, this, &BarFooterModel::changed);
}

BarFooterModel::~BarFooterModel() = default;

ClipboardStore& BarFooterModel::store() const {
    return m_store ? *m_store : ClipboardStore::shared();
}

const Settings& BarFooterModel::settings() const {
    return m_settings ? *m_settings : Settings::shared();
}

void BarFooterModel::setWidth(qreal width) {
    // Passed on before the early return, because the selection model keeps its own width and makes
    // its own comparison.
    m_selection->setWidth(width);
    // qFuzzyCompare is relative and fails near zero, where m_width starts; adding 1 to both sides
    // makes 0 comparable.
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    Q_EMIT changed();
}

void BarFooterModel::setFilterBridge(BarFilterBridge* bridge) {
    if (m_filterBridge == bridge)
        return;
    // The old bridge must be dropped first, or its focus changes would go on emitting changed().
    // Before the first bridge the handle is empty and disconnecting it does nothing.
    disconnect(filterBridgeConnection);
    m_filterBridge = bridge;
    if (bridge)
        filterBridgeConnection = connect(bridge, &BarFilterBridge::focusedFieldChanged, this, &BarFooterModel::changed);
    Q_EMIT changed();
}

void BarFooterModel::setToolbarFocus(BarToolbarFocus* focus) {
    if (m_toolbarFocus == focus)
        return;
    // As with the filter bridge, one connection handle is kept, so only the current focus model
    // can trigger updates.
    disconnect(toolbarFocusConnection);
    m_toolbarFocus = focus;
    if (focus)
        toolbarFocusConnection = connect(focus, &BarToolbarFocus::focusedTargetChanged, this, &BarFooterModel::changed);
    Q_EMIT changed();
}

void BarFooterModel::setBrowserPageCount(int count) {
    if (m_browserPageCount == count)
        return;
    m_browserPageCount = count;
    Q_EMIT changed();
}

void BarFooterModel::setBrowserSelectedCount(int count) {
    if (m_browserSelectedCount == count)
        return;
    m_browserSelectedCount = count;
    Q_EMIT changed();
}

// The browser source wins over the selection: with three clips selected there, this is still
// browser, while tinted() is true.
BarFooterVariant BarFooterModel::variant() const {
    return BarFooterMeasures::variant(store().source(), store().multiSelectedIDs().size());
}

QString BarFooterModel::variantName() const {
    switch (variant()) {
    case BarFooterVariant::selection:
        return QStringLiteral("selection");
    case BarFooterVariant::browser:
        return QStringLiteral("browser");
    case BarFooterVariant::regular:
        break;
    }
    return QStringLiteral("regular");
}

bool BarFooterModel::tinted() const {
    // Follows the multi-selection itself, also in the browser section.
    return store().multiSelectedIDs().size() >= 2;
}

QString BarFooterModel::keyboardHint() const {
    // Both pointers are QPointers and turn null when their object is destroyed; the hint then
    // falls back as if nothing had focus.
    return keyboardHint(m_filterBridge ? m_filterBridge->focusedField() : std::nullopt,
                        m_toolbarFocus ? m_toolbarFocus->focusedTarget() : std::nullopt);
}

// A focused filter field takes precedence over the toolbar target. An empty target compares
// unequal to pinboards and so ends at the general hint.
QString BarFooterModel::keyboardHint(std::optional<BarFilterField> focusedField, std::optional<BarFocusTarget> target) {
    if (focusedField)
        return localized(QStringLiteral("← → Controls · Return Options · ↓ Clips · Esc Back"));
    if (target == BarFocusTarget::pinboards)
        return localized(QStringLiteral("← → Focus · Return/Space Switch · ↓ Clips"));
    return localized(QStringLiteral("↑ Toolbar · ← → Browse · ↓ Clips"));
}

// In force means differing from a default-constructed filter, the same value clearFilters() sets.
bool BarFooterModel::filtersInForce() const {
    return !(store().searchFilter() == ClipSearchFilter());
}

QString BarFooterModel::clearFiltersTitle() const {
    return localized(QStringLiteral("Clear Filters"));
}

QString BarFooterModel::askAIText() const {
    return askAIText(settings().askAIShortcut());
}

QString BarFooterModel::askAIText(const BarAIShortcut& shortcut) {
    if (!shortcut.isSet())
        return localized(QStringLiteral("Ask AI"));
    QString text = localized(QStringLiteral("Ask AI · %@"));
    // A translation may use the positional form %1$@; it is brought to %@ so that one search finds
    // either.
    text.replace(QLatin1String("%1$@"), QLatin1String("%@"));
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    const QString shortcutText = ShortcutNames::describe(shortcut.keyCode, shortcut.modifiers);
    // Put in once, never read as a format itself.
    return at < 0 ? text : text.left(at) + shortcutText + text.mid(at + 2);
}

QString BarFooterModel::withCount(const QString& format, qsizetype count) {
    // Matches %d, %ld and %lld, each also with the position 1$, as in %1$d. Being static, it is
    // built once.
    static const QRegularExpression placeholder(QStringLiteral("%(?:1\\$)?(?:ll|l)?d"));
    const QString number = QLocale(ClipRelativeDate::localeID()).toString(qlonglong(count));
    QString text = format;
    const QRegularExpressionMatch match = placeholder.match(text);
    // Only the first placeholder is filled: "%d Selected" with 3 becomes "3 Selected" in Latin
    // digits. A format without one comes back unchanged, with no count.
    if (match.hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(), number);
    return text;
}

QString BarFooterModel::browserCountText() const {
    return withCount(localized(QStringLiteral("%d Selected")), m_browserSelectedCount);
}

QString BarFooterModel::clickToPasteTitle() const {
    return localized(QStringLiteral("Click to Paste"));
}

QString BarFooterModel::clearSelectionTitle() const {
    return localized(QStringLiteral("Clear Selection"));
}

QString BarFooterModel::browserNote() const {
    return localized(QStringLiteral("Browser links stay separate from copied content."));
}

QString BarFooterModel::browserPermissionsTitle() const {
    return localized(QStringLiteral("Browser Permissions"));
}

QString BarFooterModel::copyLinksTitle() const {
    return localized(QStringLiteral("Copy Links"));
}

QString BarFooterModel::pasteLinksTitle() const {
    return localized(QStringLiteral("Paste Selected Links"));
}

void BarFooterModel::clearFilters() {
    store().setSearchFilter(ClipSearchFilter());
}
