#pragma once

#include "BrowserLinks/BrowserLinkSession.h"
#include "BrowserLinks/BrowserPageList.h"
#include "BrowserLinks/BrowserReadQueue.h"
#include "Platform/RunningApplication.h"
#include "Util/KeyboardLossGrace.h"

#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// What the Browser Links panel shows and does: the pages of one showing read anew from every
// browser, the search text, the selected pages, each browser's status line and the paste or copy of
// the chosen addresses. The window follows it through `windowRequested`. Main thread only; a read
// or a paste completion of an earlier showing is dropped by the session's generation. The pages
// are filtered once per answer or search into the same list of rows as the bar's Browser section,
// which finds a page by its id and tells the view only the rows a click or a key changed.
class BrowserLinkPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the panel's controller.")
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    // The visible pages, one row each, with whether each is selected.
    Q_PROPERTY(BrowserPageList* pageModel READ pageModel CONSTANT)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY selectionChanged)
    // Per browser: label, showSettings.
    Q_PROPERTY(QVariantList browsers READ browsers NOTIFY statusChanged)
    Q_PROPERTY(QString message READ message NOTIFY statusChanged)
    Q_PROPERTY(bool isReading READ isReading NOTIFY statusChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY statusChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY statusChanged)
    Q_PROPERTY(bool isPasting READ isPasting NOTIFY statusChanged)
public:
    struct Hooks {
        // Empty: the platform's browser sessions.
        BrowserReadQueue::Reader reader;
        std::function<std::optional<RunningApplication>()> frontmost;
        std::function<bool(const RunningApplication&)> isSelf;
        std::function<bool(qint64 pid)> isRunning;
        // Pastes the text as plain text into the target; the completion says whether it was posted.
        std::function<void(const QString&, const RunningApplication&, std::function<void(bool)>)> paste;
        // Writes the text as plain text, kept out of the history.
        std::function<void(const QString&)> copy;
        std::function<void()> advancePasteGeneration;
        std::function<void()> openSettings;
    };
    enum class Window { front, orderOut };
    Q_ENUM(Window)

    explicit BrowserLinkPanelModel(Hooks hooks, QObject* parent = nullptr);

    bool isPresented() const { return m_isPresented; }
    bool isPasting() const { return m_isPasting; }
    const std::optional<RunningApplication>& target() const { return m_target; }
    const BrowserLinkSession& session() const { return m_session; }
    const QSet<QString>& selectedPageIDs() const { return list.selection(); }
    const QList<BrowserPage>& pages() const { return list.pages(); }
    BrowserPageList* pageModel() { return &list; }

    // Opens a showing for the target, or closes the open one (the shortcut toggles).
    void show(const std::optional<RunningApplication>& target);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void insertSelection();
    Q_INVOKABLE void copySelection();
    Q_INVOKABLE void openSettings();
    // The window lost the keyboard to another window; the showing ends unless it comes back within
    // the grace (KeyboardLossGrace).
    Q_INVOKABLE void resignedKey();
    // The window has the keyboard.
    Q_INVOKABLE void tookKey();
    // A click on a row: alone, Ctrl toggles it, Shift extends from the last clicked row.
    Q_INVOKABLE void clickRow(int row, int modifiers);
    // Up and Down: the row before or after the current one, alone.
    Q_INVOKABLE void moveSelection(int step);
    Q_INVOKABLE void selectAll();
    // A browser line that is still being read, and the browser lines for QML.
    QString browserLabel(LinkBrowser browser) const;
    bool showsSettings(LinkBrowser browser) const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    int currentRow() const;
    QVariantList browsers() const;
    QString message() const;
    bool isReading() const { return !pending.isEmpty(); }
    bool canCopy() const { return !m_isPasting && !list.selection().isEmpty(); }
    bool canPaste() const { return canCopy() && m_target.has_value(); }

Q_SIGNALS:
    void searchTextChanged();
    // The selected rows, or which of them is current, may be others.
    void selectionChanged();
    void statusChanged();
    void windowRequested(BrowserLinkPanelModel::Window window);

private:
    void deliver(quint64 generation, const BrowserPageResult& result);
    // Filters the results anew into the rows; the chosen pages stay chosen where they are still
    // listed unless `keepChosen` is false, and the first row is taken when none is.
    void reloadRows(bool keepChosen = true);
    void setSelection(const QSet<QString>& ids);
    void forgetTarget();
    QString selectedText() const;

    const Hooks hooks;
    BrowserLinkSession m_session;
    BrowserReadQueue queue;
    std::optional<RunningApplication> m_target;
    QSet<LinkBrowser> pending;
    bool m_isPasting = false;
    bool m_isPresented = false;
    // Voided when the keyboard comes back and when a showing ends.
    KeyboardLossGrace keyLoss;
    // The visible pages and the selected ones among them.
    BrowserPageList list;
    // The first row, taken because nothing else was chosen.
    bool selectionIsDefault = false;
    QString anchorID;
    QString m_searchText;
};
