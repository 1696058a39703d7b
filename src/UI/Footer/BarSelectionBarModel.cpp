/*
 * Presents the store's multi-selection as a count, chips and a menu of actions. Store and language
 * changes are merged into changed(), and the values are worked out afresh when read. The clips
 * come through orderedSelection(), so the chips, the paste check and the emitted identifiers share
 * one order. showActions() builds a menu from actions(), waits for a choice and passes it to
 * trigger(), which calls the same methods the view can invoke directly.
 */
#include "UI/Footer/BarSelectionBarModel.h"

#include "UI/Toolbar/BarToolbarMenu.h"
#include "Util/AutoHideSuppression.h"

#include "Language/Localization.h"
#include "Models/UuidText.h"
#include "Store/ClipboardStore.h"
#include "UI/Footer/BarFooterModel.h"
#include "UI/Theme/SymbolIcons.h"

#include <QMenu>
#include <QPointer>

BarSelectionBarModel::BarSelectionBarModel(ClipboardStore* store, QObject* parent) : QObject(parent), m_store(store) {
    ClipboardStore& observed = this->store();
    // The selection signals alone are not enough: chips and pasting depend on which clips are
    // visible and in what order, which the history, pinboards, source, query and filter can
    // change.
    for (const auto signal :
         {&ClipboardStore::multiSelectedIDsChanged, &ClipboardStore::selectedIDChanged, &ClipboardStore::historyChanged,
          &ClipboardStore::pinboardsChanged, &ClipboardStore::sourceChanged, &ClipboardStore::searchQueryChanged,
          &ClipboardStore::searchFilterChanged})
        connect(&observed, signal, this, &BarSelectionBarModel::changed);
    connect(&Localization::shared(), &Localization::languageDidChange, this, &BarSelectionBarModel::changed);
}

ClipboardStore& BarSelectionBarModel::store() const {
    return m_store ? *m_store : ClipboardStore::shared();
}

void BarSelectionBarModel::setWidth(qreal width) {
    // The 1 added to both sides lets the relative comparison work for the initial width of 0.
    if (qFuzzyCompare(m_width + 1, width + 1))
        return;
    m_width = width;
    Q_EMIT changed();
}

int BarSelectionBarModel::count() const {
    // Counts the identifiers in the multi-selection, not the clips orderedSelection() returns, so
    // the two need not agree.
    return int(store().multiSelectedIDs().size());
}

QString BarSelectionBarModel::countText() const {
    return BarFooterModel::withCount(localized(QStringLiteral("%d Selected")), count());
}

QList<ClipItem> BarSelectionBarModel::orderedSelection(const QList<ClipItem>& visible, const QSet<QUuid>& selection) {
    return ClipboardStore::inVisibleOrder(VisibleClips(visible), selection);
}

QList<ClipItem> BarSelectionBarModel::orderedSelection() const {
    return store().selectedVisibleItems();
}

QVariantList BarSelectionBarModel::chips() const {
    QVariantList chips;
    const QList<ClipItem> ordered = orderedSelection();
    // Stops at chipLimit: with five clips selected the chips are "01" and "02", and countText()
    // still reports the full number.
    for (qsizetype i = 0; i < ordered.size() && i < chipLimit; ++i) {
        chips.append(QVariantMap{{QStringLiteral("clipID"), UuidText::format(ordered[i].id)},
                                 {QStringLiteral("number"), chipNumber(int(i) + 1)},
                                 {QStringLiteral("title"), ordered[i].displayTitle()}});
    }
    return chips;
}

bool BarSelectionBarModel::canJoin(const QList<ClipItem>& items) {
    // Needed before all_of below, which is true for an empty list and would allow pasting nothing.
    if (items.isEmpty())
        return false;
    // A single clip needs no joining, so it passes even without plain text. With two or more, one
    // clip lacking plain text makes the answer false.
    if (items.size() == 1)
        return true;
    return std::all_of(items.cbegin(), items.cend(), [](const ClipItem& clip) { return clip.plainText().has_value(); });
}

bool BarSelectionBarModel::canPasteSelection() const {
    const QList<ClipItem> items = orderedSelection();
    // An assigned canPasteItems replaces the default rule entirely; pasteSelectedText() makes the
    // same choice, and the two must stay in step.
    return canPasteItems ? canPasteItems(items) : canJoin(items);
}

QString BarSelectionBarModel::clearSelectionTitle() const {
    return localized(QStringLiteral("Clear Selection"));
}

QString BarSelectionBarModel::pasteInSequenceTitle() const {
    return localized(QStringLiteral("Paste in Sequence"));
}

QString BarSelectionBarModel::askAITitle() const {
    return localized(QStringLiteral("Ask AI"));
}

QString BarSelectionBarModel::pasteSelectedTextTitle() const {
    return localized(QStringLiteral("Paste Selected Text"));
}

// The list order is the menu order. Only the text paste can be disabled, and its state is a
// snapshot taken when the list is built; the other entries keep the default, enabled.
QList<BarSelectionBarModel::ActionEntry> BarSelectionBarModel::actions() const {
    return {
        {Action::askAI, askAITitle(), QStringLiteral("sparkles")},
        {Action::pasteSelectedText, pasteSelectedTextTitle(), QStringLiteral("doc.on.clipboard"), canPasteSelection()},
        {Action::pasteInSequence, pasteInSequenceTitle(), QStringLiteral("text.line.first.and.arrowtriangle.forward")},
        {Action::clearSelection, clearSelectionTitle(), QString()}};
}

void BarSelectionBarModel::clearSelection() {
    store().replaceSelection({});
}

void BarSelectionBarModel::pasteSelectedText() {
    // Worked out again when chosen: the selection may have changed while the menu was open.
    const QList<ClipItem> items = orderedSelection();
    // When the clips no longer qualify, no signal is emitted and the selection stays as it is.
    if (!(canPasteItems ? canPasteItems(items) : canJoin(items)))
        return;
    QStringList ids;
    for (const ClipItem& clip : items)
        ids.append(UuidText::format(clip.id));
    Q_EMIT pasteItemsRequested(ids);
}

// The switch has no default, so a new Action also needs a case here, or choosing it does nothing.
void BarSelectionBarModel::trigger(Action action) {
    switch (action) {
    case Action::askAI:
        askAI();
        break;
    case Action::pasteSelectedText:
        pasteSelectedText();
        break;
    case Action::pasteInSequence:
        pasteInSequence();
        break;
    case Action::clearSelection:
        clearSelection();
        break;
    }
}

// Blocks until the menu closes. The menu lives on the stack and owns its actions, so the chosen
// pointer is valid only within this call.
void BarSelectionBarModel::showActions(const QPointF& globalPosition) {
    QMenu menu;
    // Ties each menu item to its Action, so the choice is found by pointer and not by its
    // translated title.
    QHash<QAction*, Action> byAction;
    for (const ActionEntry& entry : actions()) {
        QAction* item = menu.addAction(entry.title);
        if (!entry.symbol.isEmpty())
            item->setIcon(SymbolIcons::menuIcon(entry.symbol));
        item->setEnabled(entry.enabled);
        byAction.insert(item, entry.action);
    }
    // The menu runs a nested event loop in which this model may be destroyed; the guarded pointer
    // shows that afterwards.
    const QPointer<BarSelectionBarModel> self(this);
    // The menu takes the keyboard from the bar, which must not hide itself (and the menu with it).
    const BarToolbarMenu::Environment& bar = BarToolbarMenu::environment();
    QAction* chosen =
        AutoHideSuppression::during(bar.isManualAutoHideSuppressed, bar.setManualAutoHideSuppression, [&] {
            return runMenu ? runMenu(menu, globalPosition.toPoint()) : menu.exec(globalPosition.toPoint());
        });
    // The guard is tested first, before any member is used. A dismissed menu gives null, and an
    // action runMenu returns that was not added above is ignored.
    if (self && chosen && byAction.contains(chosen))
        trigger(byAction.value(chosen));
}
