#pragma once

#include "Models/ClipItem.h"
#include "Models/ClipStripEmptyState.h"
#include "Store/VisibleClips.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ClipboardStore;
class Settings;

// The cards of the Paste Bar's strip: one row per clip the store lets through, in its order. Rows
// follow the store by insertion, removal and move, so cards keep their state and animate; only a
// list that shares nothing with the last one (or needs many moves) is reset. A change of many
// scattered rows (a search over a long history) follows precisely only in the first rows, where
// the cards are seen, and replaces the rest in one piece. It also carries the
// strip's scroll decisions: back to the start when the bar is presented, and after the selection.
class ClipStripModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString selectedID READ selectedID NOTIFY selectedIDChanged)
    Q_PROPERTY(bool selectionIsDragging READ selectionIsDragging NOTIFY selectionIsDraggingChanged)
    Q_PROPERTY(int barPresentationToken READ barPresentationToken NOTIFY barPresentationTokenChanged)
    Q_PROPERTY(bool emptyStateVisible READ emptyStateVisible NOTIFY countChanged)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY emptyStateChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY emptyStateChanged)
    Q_PROPERTY(bool showsClearFilters READ showsClearFilters NOTIFY emptyStateChanged)
    Q_PROPERTY(int colorTheme READ colorTheme NOTIFY cardSettingsChanged)
    Q_PROPERTY(QString accentHex READ accentHex NOTIFY cardSettingsChanged)
    Q_PROPERTY(int quickPasteModifier READ quickPasteModifier NOTIFY cardSettingsChanged)
    // Set by the view: its width and the frames of the cards in view (clip id → rect, strip coordinates).
    Q_PROPERTY(double viewportWidth READ viewportWidth WRITE setViewportWidth NOTIFY viewportWidthChanged)
    Q_PROPERTY(QVariantMap cardFrames READ cardFrames WRITE setCardFrames NOTIFY cardFramesChanged)
    // Set by the view: whether its window is on the screen. A strip out of sight does not follow
    // the store, and catches up when it is presented or shown again.
    Q_PROPERTY(bool following READ isFollowing WRITE setFollowing NOTIFY followingChanged)

public:
    enum Role { ClipIDRole = Qt::UserRole + 1, IndexRole, SelectedRole, RevisionRole };
    Q_ENUM(Role)

    // More moves than this in one change reset the list instead.
    static constexpr int moveLimit = 32;
    // More runs of removed and inserted rows than this follow precisely only in the first `headRows`.
    static constexpr int runLimit = 32;
    static constexpr int headRows = 32;

    // Over the shared store and settings.
    explicit ClipStripModel(QObject* parent = nullptr);
    ClipStripModel(ClipboardStore& store, Settings& settings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows.size()); }
    QList<QUuid> ids() const;
    QString selectedID() const { return m_selectedID; }
    bool selectionIsDragging() const { return m_selectionIsDragging; }
    int barPresentationToken() const { return m_barPresentationToken; }
    bool emptyStateVisible() const { return rows.isEmpty(); }
    const ClipStripEmptyState& emptyState() const { return m_emptyState; }
    QString emptySymbol() const { return m_emptyState.symbol; }
    QString emptyMessage() const { return m_emptyState.message; }
    bool showsClearFilters() const { return m_emptyState.showsClearFilters; }
    int colorTheme() const;
    QString accentHex() const;
    int quickPasteModifier() const;

    double viewportWidth() const { return m_viewportWidth; }
    void setViewportWidth(double width);
    QVariantMap cardFrames() const { return m_cardFrames; }
    void setCardFrames(const QVariantMap& frames);
    const QHash<QUuid, QRectF>& frames() const { return frameByID; }
    bool isFollowing() const { return following; }
    void setFollowing(bool on);

    // Empties the filter; the search text stays.
    Q_INVOKABLE void clearFilters();
    // Reads the store again (every store change that can alter the strip calls it).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void countChanged();
    void selectedIDChanged();
    void selectionIsDraggingChanged();
    void barPresentationTokenChanged();
    void emptyStateChanged();
    void cardSettingsChanged();
    void viewportWidthChanged();
    void cardFramesChanged();
    void followingChanged();
    // The strip should show its start (left padding included); a presentation jumps, unanimated.
    void scrollToStartRequested(bool animated);
    // The strip should show its end, right padding included.
    void scrollToEndRequested();
    // The strip should move the least distance that brings the card at `row` into view.
    void scrollToCardRequested(int row);

private:
    struct Row {
        QUuid id;
        bool selected = false;
        // Raised when the clip's content changes under the same identifier.
        int revision = 0;
    };

    void connectStore();
    void applyItems(const VisibleClips& next);
    void resetTo(const VisibleClips& next);
    bool moveKeptRows(QList<qsizetype>& keys, const QList<qsizetype>& target);
    void updateSelectionFlags();
    void updateState();
    void selectionMoved();
    void presented();

    QPointer<ClipboardStore> store;
    QPointer<Settings> settings;
    QList<Row> rows;
    // The store's answer the rows were last made from; shared, never copied clip by clip. Out of
    // sight the strip lets it go: while it shared the store's list, each new copy made the store
    // copy the whole history.
    VisibleClips shown;
    bool shownKnown = true;
    bool following = true;
    QString m_selectedID;
    bool m_selectionIsDragging = false;
    int m_barPresentationToken = 0;
    ClipStripEmptyState m_emptyState;
    double m_viewportWidth = 0;
    QVariantMap m_cardFrames;
    QHash<QUuid, QRectF> frameByID;
};
