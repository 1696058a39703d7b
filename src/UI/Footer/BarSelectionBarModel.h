#pragma once

#include "Models/ClipItem.h"
#include "UI/Footer/BarFooterMeasures.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ClipboardStore;
class QAction;
class QMenu;

// The selection bar: the footer while two or more clips are multi-selected. Counts, the chips of
// the first two selected clips in strip order, the titles, and the count label's menu of actions
// on the selection. Commands of the application leave as signals; Clear Selection is the store's.
class BarSelectionBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of BarFooterModel.")
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool clearSelectionShowsTitle READ clearSelectionShowsTitle NOTIFY changed)
    Q_PROPERTY(bool showsChips READ showsChips NOTIFY changed)
    Q_PROPERTY(qreal chipWidth READ chipWidth NOTIFY changed)
    Q_PROPERTY(qreal chipsWidth READ chipsWidth NOTIFY changed)
    // One map per chip: clipID, number ("01"), title.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(bool canPasteSelection READ canPasteSelection NOTIFY changed)
    Q_PROPERTY(QString clearSelectionTitle READ clearSelectionTitle NOTIFY changed)
    Q_PROPERTY(QString pasteInSequenceTitle READ pasteInSequenceTitle NOTIFY changed)
    Q_PROPERTY(QString askAITitle READ askAITitle NOTIFY changed)
    Q_PROPERTY(QString pasteSelectedTextTitle READ pasteSelectedTextTitle NOTIFY changed)
public:
    static constexpr int chipLimit = 2;

    // One entry of the count label's menu.
    enum class Action { askAI, pasteSelectedText, pasteInSequence, clearSelection };
    struct ActionEntry {
        Action action;
        QString title;
        QString symbol; // empty: none
        bool enabled = true;
    };

    // Without a store the shared one is read.
    explicit BarSelectionBarModel(ClipboardStore* store = nullptr, QObject* parent = nullptr);

    qreal width() const { return m_width; }
    void setWidth(qreal width);

    int count() const;
    QString countText() const;
    bool clearSelectionShowsTitle() const { return BarFooterMeasures::measure(m_width).clearSelectionShowsTitle; }
    bool showsChips() const { return BarFooterMeasures::measure(m_width).showsChips; }
    qreal chipWidth() const { return BarFooterMeasures::measure(m_width).chipWidth; }
    qreal chipsWidth() const { return BarFooterMeasures::measure(m_width).chipsWidth; }
    QVariantList chips() const;
    bool canPasteSelection() const;
    QString clearSelectionTitle() const;
    QString pasteInSequenceTitle() const;
    QString askAITitle() const;
    QString pasteSelectedTextTitle() const;

    // The visible clips whose identifiers are in the effective selection, in strip order.
    QList<ClipItem> orderedSelection() const;
    static QList<ClipItem> orderedSelection(const QList<ClipItem>& visible, const QSet<QUuid>& selection);
    // The chip's position from 1, as two digits.
    static QString chipNumber(int position) { return QString::asprintf("%02d", position); }
    QList<ActionEntry> actions() const;

    // Whether a list of clips can be pasted as one text. The default is the application's rule: one
    // clip of any kind, or several that all have plain text.
    std::function<bool(const QList<ClipItem>&)> canPasteItems;
    static bool canJoin(const QList<ClipItem>& items);
    // Shows the menu at a global position and returns the chosen action; unset: QMenu::exec.
    std::function<QAction*(QMenu& menu, const QPoint& position)> runMenu;

    // Leaves no clip selected, not even one.
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void askAI() { Q_EMIT askAISelectionRequested(); }
    Q_INVOKABLE void pasteInSequence() { Q_EMIT startSelectionPasteQueueRequested(); }
    // Asks for the selected clips to be pasted as one text; nothing when they cannot be joined.
    Q_INVOKABLE void pasteSelectedText();
    void trigger(Action action);
    // The count label's menu of actions, at a global position.
    Q_INVOKABLE void showActions(const QPointF& globalPosition);

Q_SIGNALS:
    void changed();
    void askAISelectionRequested();
    void startSelectionPasteQueueRequested();
    // Upper-case identifiers in strip order.
    void pasteItemsRequested(const QStringList& clipIDs);

private:
    ClipboardStore& store() const;

    ClipboardStore* const m_store;
    qreal m_width = 0;
};
