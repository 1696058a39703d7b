/*
 * Declares the QML type through which the bar's view reads state and triggers actions. Each
 * property is read through its getter on demand, and its notify signal tells bindings when to read
 * again. The invokable methods return nothing, so a view sees their effect only through later
 * property changes. All instances share one command target, while each makes its own connections
 * to the store and settings.
 */
#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class BarCommands;
class BrowserShelfModel;
class QQuickItem;
class ClipboardStore;
class Settings;

// What the bar's root view reads from the clip store and the settings, and the commands its
// pieces send on through `BarCommands`. Holds no state of its own.
class BarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool browser READ browser NOTIFY sourceChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool hasUndoableDeletion READ hasUndoableDeletion NOTIFY hasUndoableDeletionChanged)
    Q_PROPERTY(QStringList pinboardNames READ pinboardNames NOTIFY pinboardsChanged)
    Q_PROPERTY(bool iCloudSync READ iCloudSync NOTIFY iCloudSyncChanged)
    Q_PROPERTY(bool showResizeHandle READ showResizeHandle NOTIFY showResizeHandleChanged)
    Q_PROPERTY(double barHeight READ barHeight NOTIFY barHeightChanged)
    Q_PROPERTY(BrowserShelfModel* browserShelf READ browserShelf CONSTANT)
public:
    explicit BarViewModel(QObject* parent = nullptr);

    // Where every view model sends its commands; set once by the application. Unset: commands do nothing.
    static void setCommands(BarCommands* commands);
    // Null until a target is set, so callers must test the result, as send does.
    static BarCommands* commands();

    bool browser() const;
    QString searchText() const;
    bool hasUndoableDeletion() const;
    QStringList pinboardNames() const;
    bool iCloudSync() const;
    bool showResizeHandle() const;
    double barHeight() const;
    // Points to one shared object that stays the same, hence CONSTANT and no notify signal. The
    // view model doesn't own it.
    BrowserShelfModel* browserShelf() const;

    Q_INVOKABLE void updateSearchText(const QString& text);
    Q_INVOKABLE void setSearchEditing(bool editing);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void cancelSearchOrHide();
    Q_INVOKABLE void searchTabbed(bool backwards);
    Q_INVOKABLE void returnToClips();
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void toggleICloudSync();
    Q_INVOKABLE void pasteClip(const QString& clipID);
    // Ids cross from QML as text and are parsed into UUIDs before they are sent on; browser page
    // ids, by contrast, stay strings.
    Q_INVOKABLE void pasteItems(const QStringList& clipIDs);
    Q_INVOKABLE void selectSource(const QString& sourceName);
    Q_INVOKABLE void presentMoreMenu(QQuickItem* anchor);
    Q_INVOKABLE void startSelectionPasteQueue();
    Q_INVOKABLE void askAISelection();
    Q_INVOKABLE void showBrowserSettings();
    Q_INVOKABLE void showSelectionMenu(QPointF globalPosition);
    // The card's area on the screen is where commands of the menu that show something stand by it.
    Q_INVOKABLE void showCardMenu(const QString& clipID, QPointF globalPosition, QRectF cardArea);
    Q_INVOKABLE void presentShortcutHelp(QQuickItem* anchor);
    // A drag runs as one begin, any number of updates, then an end or a cancel. No drag state is
    // kept here, so the order is up to the caller.
    Q_INVOKABLE void beginResize(QPointF screenPoint);
    Q_INVOKABLE void updateResize(QPointF screenPoint);
    Q_INVOKABLE void endResize(QPointF screenPoint);
    Q_INVOKABLE void cancelResize();
    Q_INVOKABLE void adjustHeight(double step);
    Q_INVOKABLE void pasteBrowserPage(const QString& pageID);
    Q_INVOKABLE void showBrowserPageMenu(const QString& pageID, QPointF globalPosition);
    Q_INVOKABLE void pasteSelectedBrowserPages();
    Q_INVOKABLE void copySelectedBrowserPages();

Q_SIGNALS:
    // These carry no values; receivers call the getter. They are emitted only by the connections
    // made in the constructor, so calling a method here doesn't itself announce a change.
    void sourceChanged();
    void searchTextChanged();
    void hasUndoableDeletionChanged();
    void pinboardsChanged();
    void iCloudSyncChanged();
    void showResizeHandleChanged();
    void barHeightChanged();

private:
    // Defined in the .cpp file, so it can be used only there.
    template <typename Command> void send(Command&& command);

    // Bound once in the constructor to the shared instances and never rebound; neither is owned.
    ClipboardStore& store;
    Settings& settings;
};
