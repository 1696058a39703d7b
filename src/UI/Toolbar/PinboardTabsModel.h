#pragma once

#include "Store/BarSource.h"
#include "UI/Toolbar/BarKeyPress.h"
#include "UI/Toolbar/BarToolbarFocus.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ClipboardStore;
class QAction;
class QMenu;
class QQuickWindow;
struct Pinboard;

// The row of source pills at the start of the top bar: History, Browser, one per pinboard, then
// New Pinboard. For the toolbar's keyboard focus the row is one stop; while it holds the focus,
// Left and Right move a highlight along the pills and hand the focus on past either end.
// Sources are named for QML as "history", "browser" and "pinboard:<UUID>".
class PinboardTabsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(BarToolbarFocus* toolbarFocus READ toolbarFocus WRITE setToolbarFocus NOTIFY toolbarFocusChanged)
    // One map per pill: source, title, icon, hasDot, dotColor, pinboardID. Changes with the pinboards.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(QString selectedSource READ selectedSourceName NOTIFY changed)
    Q_PROPERTY(QString highlightedSource READ highlightedSourceName NOTIFY changed)
    // The row holds the toolbar's keyboard focus.
    Q_PROPERTY(bool rowFocused READ rowFocused NOTIFY changed)
public:
    // Without a store the shared one is read, and choosing a source asks the application through
    // selectSourceRequested; with one of its own the row sets that store's source itself.
    explicit PinboardTabsModel(ClipboardStore* store = nullptr, QObject* parent = nullptr);

    BarToolbarFocus* toolbarFocus() const { return m_toolbarFocus; }
    void setToolbarFocus(BarToolbarFocus* focus);

    QList<BarSource> sources() const;
    QVariantList tabs() const;
    std::optional<BarSource> focusedSource() const { return m_focusedSource; }
    BarSource highlightedSource() const;
    QString selectedSourceName() const;
    QString highlightedSourceName() const { return sourceName(highlightedSource()); }
    bool rowFocused() const;

    static QString sourceName(const BarSource& source);
    static std::optional<BarSource> sourceFromName(const QString& name);

    // Shows the source and takes the keyboard off the toolbar. Without a window, the focus window.
    void select(const BarSource& source, QQuickWindow* window);
    Q_INVOKABLE void selectSource(const QString& source, QQuickWindow* window = nullptr);
    // The key handler of the row's focus region; true when the key was handled.
    bool handleGroupKey(const BarKeyPress& key, QQuickWindow* window);
    Q_INVOKABLE bool handleGroupKey(int key, int modifiers, bool isAutoRepeat, QQuickWindow* window);

    // Asks for a new name; a cancelled or blank answer changes nothing.
    void rename(const Pinboard& pinboard);
    Q_INVOKABLE void renamePinboard(const QString& pinboardID);
    // Appends a pinboard named "New Pinboard" and shows it.
    Q_INVOKABLE void addPinboard();
    // Through the application, which asks first; not undoable.
    Q_INVOKABLE void deletePinboard(const QString& pinboardID);
    // The pinboard pill's menu: Rename…, Delete Pinboard.
    Q_INVOKABLE void showPinboardMenu(const QString& pinboardID, const QPointF& globalPosition);

    // Shows the menu at a global position and returns the chosen action; unset: QMenu::exec.
    std::function<QAction*(QMenu& menu, const QPoint& position)> runMenu;

Q_SIGNALS:
    void toolbarFocusChanged();
    void tabsChanged();
    void changed();
    // The application shows this source (selectBarSource).
    void selectSourceRequested(const QString& source);
    // Bring an item of the row into view: a pill, centred, or the New Pinboard button (index
    // one past the last pill) at the trailing edge.
    void scrollRequested(int index, bool animated);

private:
    ClipboardStore& store() const;
    void setFocusedSource(const std::optional<BarSource>& source);
    void focusedTargetDidChange();
    void sourceDidChange();
    void pinboardsDidChange();
    void scrollTo(const BarSource& source, bool animated);
    QList<QUuid> pinboardIDs() const;

    ClipboardStore* const m_store;
    QPointer<BarToolbarFocus> m_toolbarFocus;
    QMetaObject::Connection focusConnection;
    std::optional<BarSource> m_focusedSource;
    QList<QUuid> knownPinboardIDs;
};
