/*
 * Feeds the row of source pills and turns clicks, keys and menu choices into changes of the shown
 * source or of the pinboards. The store holds the selected source and the pinboards, while the
 * model adds a highlight that exists only for keyboard use. Store signals and the toolbar's target
 * changes update that highlight, announce it through changed() and ask the view to scroll. The
 * order given by sources() underlies arrow keys and scroll indexes alike. Prompts and menus block
 * in nested event loops, so state may have changed when they return.
 */
#include "UI/Toolbar/PinboardTabsModel.h"

#include "UI/Toolbar/BarToolbarMenu.h"

#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Models/UuidText.h"
#include "Store/ClipboardStore.h"
#include "UI/Toolbar/BarFirstResponder.h"
#include "UI/Windows/PinboardTextPrompt.h"

#include <QGuiApplication>
#include <QMenu>
#include <QQuickWindow>

namespace {

const QString historyName = QStringLiteral("history");
const QString browserName = QStringLiteral("browser");
const QString pinboardPrefix = QStringLiteral("pinboard:");

} // namespace

// pinboardIDs() already reads m_store here, which works because m_store is declared before
// knownPinboardIDs and members are initialised in declaration order.
PinboardTabsModel::PinboardTabsModel(ClipboardStore* store, QObject* parent)
    : QObject(parent), m_store(store), knownPinboardIDs(pinboardIDs()) {
    ClipboardStore& observed = this->store();
    connect(&observed, &ClipboardStore::sourceChanged, this, &PinboardTabsModel::sourceDidChange);
    connect(&observed, &ClipboardStore::pinboardsChanged, this, &PinboardTabsModel::pinboardsDidChange);
    // tabs() translates the History and Browser titles each time it runs, so a language change
    // only has to announce the list again.
    connect(&Localization::shared(), &Localization::languageDidChange, this, &PinboardTabsModel::tabsChanged);
}

ClipboardStore& PinboardTabsModel::store() const {
    return m_store ? *m_store : ClipboardStore::shared();
}

void PinboardTabsModel::setToolbarFocus(BarToolbarFocus* focus) {
    if (m_toolbarFocus == focus)
        return;
    // Otherwise the previous toolbar's target changes would go on rewriting this row's highlight.
    disconnect(focusConnection);
    m_toolbarFocus = focus;
    if (focus)
        focusConnection =
            connect(focus, &BarToolbarFocus::focusedTargetChanged, this, &PinboardTabsModel::focusedTargetDidChange);
    Q_EMIT toolbarFocusChanged();
    Q_EMIT changed();
}

// The position in this list is the pill's index for scrolling and arrow keys: History is 0,
// Browser 1 and the first pinboard 2. tabs() builds the same order separately, so a change here
// has to be made there too.
QList<BarSource> PinboardTabsModel::sources() const {
    QList<BarSource> list{BarSource::history(), BarSource::browser()};
    for (const Pinboard& pinboard : store().pinboards())
        list.append(BarSource::pinboard(pinboard.id));
    return list;
}

QList<QUuid> PinboardTabsModel::pinboardIDs() const {
    QList<QUuid> ids;
    for (const Pinboard& pinboard : store().pinboards())
        ids.append(pinboard.id);
    return ids;
}

QVariantList PinboardTabsModel::tabs() const {
    QVariantList list{
        QVariantMap{{QStringLiteral("source"), historyName},
                    {QStringLiteral("title"), localized(QStringLiteral("History"))},
                    {QStringLiteral("icon"), QString()},
                    {QStringLiteral("hasDot"), false}},
        QVariantMap{{QStringLiteral("source"), browserName},
                    {QStringLiteral("title"), localized(QStringLiteral("Browser"))},
                    {QStringLiteral("icon"), QStringLiteral("globe")},
                    {QStringLiteral("hasDot"), false}},
    };
    for (const Pinboard& pinboard : store().pinboards()) {
        const std::optional<QColor> dot = colorFromHex(pinboard.colorHex);
        list.append(QVariantMap{{QStringLiteral("source"), sourceName(BarSource::pinboard(pinboard.id))},
                                {QStringLiteral("title"), pinboard.name},
                                {QStringLiteral("icon"), QString()},
                                {QStringLiteral("hasDot"), true},
                                // No colour: the view uses the accent colour.
                                {QStringLiteral("dotColor"), dot ? QVariant(*dot) : QVariant()},
                                {QStringLiteral("pinboardID"), UuidText::format(pinboard.id)}});
    }
    return list;
}

// The keyboard highlight goes before the store's source. A candidate that is no longer in the row,
// such as a deleted pinboard, gives History, so the result is always a listed source.
BarSource PinboardTabsModel::highlightedSource() const {
    const BarSource candidate = m_focusedSource.value_or(store().source());
    return sources().contains(candidate) ? candidate : BarSource::history();
}

QString PinboardTabsModel::selectedSourceName() const {
    return sourceName(store().source());
}

bool PinboardTabsModel::rowFocused() const {
    return m_toolbarFocus && m_toolbarFocus->focusedTarget() == BarFocusTarget::pinboards;
}

QString PinboardTabsModel::sourceName(const BarSource& source) {
    switch (source.kind) {
    case BarSource::Kind::browser:
        return browserName;
    case BarSource::Kind::pinboard:
        return pinboardPrefix + UuidText::format(source.pinboardID);
    case BarSource::Kind::history:
        break;
    }
    return historyName;
}

// Reverses sourceName(). An unknown name, or the pinboard prefix followed by text that does not
// parse as a UUID, gives nothing, and selectSource() then leaves everything as it is.
std::optional<BarSource> PinboardTabsModel::sourceFromName(const QString& name) {
    if (name == historyName)
        return BarSource::history();
    if (name == browserName)
        return BarSource::browser();
    if (name.startsWith(pinboardPrefix)) {
        if (const auto id = UuidText::parse(QStringView(name).mid(pinboardPrefix.size())))
            return BarSource::pinboard(*id);
    }
    return std::nullopt;
}

void PinboardTabsModel::select(const BarSource& source, QQuickWindow* window) {
    // A source can have left the row since the caller got hold of it, for instance a pinboard
    // deleted meanwhile.
    if (!sources().contains(source))
        return;
    // Handlers of the signals raised below may delete this model, so it is checked before a member
    // is used again.
    const QPointer<PinboardTabsModel> self(this);
    if (!m_store) {
        Q_EMIT selectSourceRequested(sourceName(source));
    } else {
        m_store->setSource(source);
        m_store->selectFirst();
    }
    if (!self)
        return;
    if (!window)
        window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (window) {
        // Ends any editing in the search field; a control that keeps the keyboard keeps the focus.
        QQuickItem* before = window->activeFocusItem();
        BarFirstResponder::clear(window);
        // The content item can hold the active focus when no control does, so finding it unchanged
        // does not count as a control holding on to the keyboard.
        if (before && before != window->contentItem() && window->activeFocusItem() == before)
            return;
    }
    if (m_toolbarFocus)
        m_toolbarFocus->setFocusedTarget(std::nullopt);
}

void PinboardTabsModel::selectSource(const QString& source, QQuickWindow* window) {
    if (const auto value = sourceFromName(source))
        select(*value, window);
}

bool PinboardTabsModel::handleGroupKey(const BarKeyPress& key, QQuickWindow* window) {
    // Shortcuts with a command modifier are left unhandled, so the row does not take them for
    // plain Return, Space or arrow keys.
    if (key.hasCommandModifier())
        return false;
    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Swallowed when repeated, so a held key selects once.
        if (!key.isAutoRepeat)
            select(highlightedSource(), window);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int step = key.key == Qt::Key_Left ? -1 : 1;
        const QList<BarSource> list = sources();
        // A missing source gives -1, raised to 0 before the step. With two pinboards the list has
        // four entries: Right from 1 gives 2, while Right from 3 gives 4 and Left from 0 gives -1,
        // which both leave the row.
        const qsizetype at = std::max<qsizetype>(list.indexOf(highlightedSource()), 0) + step;
        if (at < 0 || at >= list.size()) {
            if (m_toolbarFocus)
                m_toolbarFocus->move(step, window);
        } else {
            setFocusedSource(list.at(at));
        }
        // Handled even at an end without a toolbar to move on in, so the arrow key goes no
        // further.
        return true;
    }
    default:
        return false;
    }
}

bool PinboardTabsModel::handleGroupKey(int key, int modifiers, bool isAutoRepeat, QQuickWindow* window) {
    return handleGroupKey(BarKeyPress::make(key, Qt::KeyboardModifiers::fromInt(modifiers), isAutoRepeat), window);
}

void PinboardTabsModel::rename(const Pinboard& pinboard) {
    const QUuid id = pinboard.id;
    const std::optional<QString> name = TextPrompt::run(localized(QStringLiteral("Rename Pinboard")),
                                                        localized(QStringLiteral("Enter a new name")), pinboard.name);
    // The store ignores a pinboard that went away while the prompt was up.
    if (name)
        store().renamePinboard(id, *name);
}

void PinboardTabsModel::renamePinboard(const QString& pinboardID) {
    const auto id = UuidText::parse(pinboardID);
    if (!id)
        return;
    for (const Pinboard& pinboard : store().pinboards()) {
        if (pinboard.id == *id) {
            // Passes a copy because the prompt runs an event loop in which the store's list can
            // change, leaving the loop's reference dangling. The return right after it keeps the
            // loop from going on over a changed list.
            rename(Pinboard(pinboard));
            return;
        }
    }
}

void PinboardTabsModel::addPinboard() {
    const Pinboard pinboard = store().addPinboard(localized(QStringLiteral("New Pinboard")), QStringLiteral("#5B8DEF"));
    // With no window given, select() falls back to the one that has the focus, and it looks the
    // new ID up in the store's list before showing it.
    select(BarSource::pinboard(pinboard.id), nullptr);
}

void PinboardTabsModel::deletePinboard(const QString& pinboardID) {
    const auto id = UuidText::parse(pinboardID);
    if (!id)
        return;
    const BarToolbarMenu::Environment& bar = BarToolbarMenu::environment();
    if (bar.deletePinboard)
        bar.deletePinboard(*id);
    else
        store().deletePinboard(*id);
}

void PinboardTabsModel::showPinboardMenu(const QString& pinboardID, const QPointF& globalPosition) {
    QMenu menu;
    QAction* renameItem = menu.addAction(localized(QStringLiteral("Rename…")));
    QAction* deleteItem = menu.addAction(localized(QStringLiteral("Delete Pinboard")));
    const QPointer<PinboardTabsModel> self(this);
    // A copy, so this model's own runner replaces the hook for this one menu and the shared
    // environment stays as it is.
    BarToolbarMenu::Environment bar = BarToolbarMenu::environment();
    if (runMenu)
        bar.runMenu = [this](QMenu& shown, const QPoint& position, QAction*) { return runMenu(shown, position); };
    QAction* chosen = BarToolbarMenu::run(menu, globalPosition.toPoint(), nullptr, bar);
    // Dismissing the menu gives null, and the model itself may have been deleted while the menu
    // was up.
    if (!self || !chosen)
        return;
    if (chosen == renameItem)
        renamePinboard(pinboardID);
    else if (chosen == deleteItem)
        deletePinboard(pinboardID);
}

void PinboardTabsModel::setFocusedSource(const std::optional<BarSource>& source) {
    if (m_focusedSource == source)
        return;
    m_focusedSource = source;
    Q_EMIT changed();
    // Scrolls only for a highlight the user is moving by keyboard; clearing it leaves the row
    // where it is.
    if (rowFocused() && source)
        scrollTo(*source, true);
}

void PinboardTabsModel::scrollTo(const BarSource& source, bool animated) {
    const qsizetype index = sources().indexOf(source);
    if (index >= 0)
        Q_EMIT scrollRequested(int(index), animated);
}

// Entering the row starts the highlight at the source being shown, and leaving it clears the
// highlight, so a later visit does not resume at an old position.
void PinboardTabsModel::focusedTargetDidChange() {
    const auto target = m_toolbarFocus ? m_toolbarFocus->focusedTarget() : std::nullopt;
    const bool onRow = target == BarFocusTarget::pinboards;
    // Set quietly: this change scrolls without animation, below.
    const std::optional<BarSource> focused = onRow ? std::optional<BarSource>(store().source()) : std::nullopt;
    m_focusedSource = focused;
    Q_EMIT changed();
    // The New Pinboard button has no entry in sources(), so its index is the list's size: 4 with
    // two pinboards.
    if (onRow)
        scrollTo(store().source(), false);
    else if (target == BarFocusTarget::newPinboard)
        Q_EMIT scrollRequested(int(sources().size()), false);
}

void PinboardTabsModel::sourceDidChange() {
    const BarSource source = store().source();
    // While the row has the focus the highlight follows the new source; otherwise it stays empty
    // and highlightedSource() reads the store.
    m_focusedSource = rowFocused() ? std::optional<BarSource>(source) : std::nullopt;
    Q_EMIT changed();
    scrollTo(source, true);
}

void PinboardTabsModel::pinboardsDidChange() {
    const QList<QUuid> ids = pinboardIDs();
    // A new name or colour leaves the IDs equal; an added, removed or reordered pinboard does not.
    const bool listChanged = ids != knownPinboardIDs;
    knownPinboardIDs = ids;
    // A highlight on a pinboard that is gone moves to the store's source, with a scroll if the row
    // has the focus.
    if (listChanged && m_focusedSource && !sources().contains(*m_focusedSource))
        setFocusedSource(store().source());
    // Sent even when the IDs are unchanged, because the tabs also carry names and colours.
    Q_EMIT tabsChanged();
    Q_EMIT changed();
}
