/*
 * Runs one showing of the panel at a time, from reading the browsers to pasting or copying the
 * chosen addresses. show() opens it and refresh() starts a read under a new session generation;
 * each answer passes through deliver() into reloadRows(), which rebuilds the rows and settles the
 * selection. Pasting hides the window but keeps the showing open until its completion closes it or
 * brings the window back. cancel() is the common end of a showing, and the generation it advances
 * makes late answers and completions harmless.
 */
#include "BrowserLinks/BrowserLinkPanelModel.h"

#include "Language/Localization.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace {

constexpr int notAskedCode = -1744;
constexpr int refusedCode = -1743;
constexpr int notRunningCode = -600;

// Zero stands both for no result yet and for a result without a code. A failure that carries only
// a message also gives zero, so browserLabel() checks the message as well.
int codeOf(const BrowserPageResult* result) {
    return result ? result->errorCode.value_or(0) : 0;
}

} // namespace

// The list is a member and a child at once. Members are destroyed before the QObject base deletes
// its children, and the list leaves the parent then, so it is not deleted twice.
BrowserLinkPanelModel::BrowserLinkPanelModel(Hooks hooks, QObject* parent)
    : QObject(parent), hooks(std::move(hooks)), queue(QStringLiteral("quillfen.browser-links")) {
    // Owned here; the parent keeps the view from ever taking it.
    list.setParent(this);
}

void BrowserLinkPanelModel::show(const std::optional<RunningApplication>& target) {
    if (m_isPresented) {
        cancel();
        return;
    }
    hooks.advancePasteGeneration();
    m_target = target;
    m_isPresented = true;
    m_session.query.clear();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        Q_EMIT searchTextChanged();
    }
    Q_EMIT windowRequested(Window::front);
    refresh();
}

// Safe to call with no showing open, though the signals still go out. m_isPasting is read before
// it is cleared, because only a paste under way needs the paste generation advanced. The session
// ends before the queue is cancelled, so the queue receives the new generation.
void BrowserLinkPanelModel::cancel() {
    keyLoss.voidLoss();
    if (m_isPasting) {
        hooks.advancePasteGeneration();
    }
    m_isPasting = false;
    m_session.end();
    queue.cancel(m_session.generation());
    m_target.reset();
    m_isPresented = false;
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        Q_EMIT searchTextChanged();
    }
    list.reset({}, {}, false);
    Q_EMIT selectionChanged();
    Q_EMIT statusChanged();
    Q_EMIT windowRequested(Window::orderOut);
}

void BrowserLinkPanelModel::refresh() {
    if (!m_isPresented || m_isPasting) {
        return;
    }
    // A read numbers the pages anew and starts with nothing chosen, whatever asked for it.
    anchorID.clear();
    const quint64 generation = m_session.begin();
    selectionIsDefault = false;
    m_session.query = m_searchText;
    const QList<LinkBrowser> all = LinkBrowsers::all();
    // Every browser counts as pending until its own answer arrives. This drives isReading and the
    // status lines, so it is filled before the signals below.
    pending = QSet<LinkBrowser>(all.begin(), all.end());
    reloadRows(false);
    Q_EMIT statusChanged();
    // The answers come back with the generation they were asked under, which deliver() checks
    // against the session.
    queue.start(generation, hooks.reader, this,
                [this](quint64 readGeneration, const BrowserPageResult& result) { deliver(readGeneration, result); });
}

void BrowserLinkPanelModel::deliver(quint64 generation, const BrowserPageResult& result) {
    // A refused answer must not touch pending: that set belongs to the newer read, which still
    // waits for this browser.
    if (!m_session.accept(generation, result)) {
        return;
    }
    pending.remove(result.browser);
    reloadRows();
    Q_EMIT statusChanged();
}

// Suppose the second browser in order answers first and its top page is taken by default. When the
// first browser answers, that default is dropped and the new top row is taken instead. A page the
// user picked stays selected, as long as it is still listed.
void BrowserLinkPanelModel::reloadRows(bool keepChosen) {
    // The rows keep the selected pages they still list; the first row taken by default is no choice.
    list.reset(m_session.pages(), {}, keepChosen && !selectionIsDefault);
    QSet<QString> kept = list.selection();
    selectionIsDefault = kept.isEmpty() && !list.pages().isEmpty();
    if (selectionIsDefault) {
        kept.insert(list.pages().first().id);
    }
    list.setSelection(kept);
    Q_EMIT selectionChanged();
}

void BrowserLinkPanelModel::setSearchText(const QString& text) {
    if (text == m_searchText || m_isPasting) {
        return;
    }
    m_searchText = text;
    Q_EMIT searchTextChanged();
    m_session.query = text;
    selectionIsDefault = false;
    reloadRows(false);
    Q_EMIT statusChanged();
}

// Marks the selection as the user's own even when the ids are unchanged, so clicking the default
// row makes it survive the next answer.
void BrowserLinkPanelModel::setSelection(const QSet<QString>& ids) {
    list.setSelection(ids);
    selectionIsDefault = false;
    Q_EMIT selectionChanged();
    Q_EMIT statusChanged();
}

void BrowserLinkPanelModel::clickRow(int row, int modifiers) {
    const QList<BrowserPage>& rows = list.pages();
    if (row < 0 || row >= rows.size() || m_isPasting) {
        return;
    }
    const QString id = rows.at(row).id;
    QSet<QString> ids = list.selection();
    if (modifiers & Qt::ControlModifier) {
        // remove() tells whether the id was selected; if it was not, the click adds it.
        if (!ids.remove(id)) {
            ids.insert(id);
        }
    } else if (modifiers & Qt::ShiftModifier) {
        // An anchor that is no longer listed gives a negative row, and the range is then the
        // clicked row alone. With the anchor at row 5, a Shift click on row 2 adds rows 2 to 5 and
        // keeps what was selected before.
        const qsizetype anchor = list.row(anchorID);
        const qsizetype from = anchor >= 0 ? anchor : row;
        for (qsizetype i = std::min<qsizetype>(from, row); i <= std::max<qsizetype>(from, row); ++i) {
            ids.insert(rows.at(i).id);
        }
    } else {
        ids = {id};
    }
    // The anchor stays put under Shift, so further Shift clicks extend from the same row.
    if (!(modifiers & Qt::ShiftModifier)) {
        anchorID = id;
    }
    setSelection(ids);
}

// The anchor row counts while it is selected; otherwise it is the topmost selected row, or -1 with
// nothing selected. The set has no order, hence the search for the smallest row.
int BrowserLinkPanelModel::currentRow() const {
    const QSet<QString>& selected = list.selection();
    if (selected.contains(anchorID)) {
        return int(list.row(anchorID));
    }
    qsizetype first = -1;
    for (const QString& id : selected) {
        const qsizetype row = list.row(id);
        if (first < 0 || row < first) {
            first = row;
        }
    }
    return int(first);
}

void BrowserLinkPanelModel::moveSelection(int step) {
    const QList<BrowserPage>& rows = list.pages();
    if (rows.isEmpty()) {
        return;
    }
    const int current = currentRow();
    // With no current row either key takes row 0. The ends do not wrap: in five rows, a step of 1
    // from row 4 stays at 4. The empty list is ruled out above, since clamp needs an upper bound
    // of at least 0.
    const int row = current < 0 ? 0 : std::clamp(current + step, 0, int(rows.size()) - 1);
    anchorID = rows.at(row).id;
    setSelection({anchorID});
}

void BrowserLinkPanelModel::selectAll() {
    QSet<QString> ids;
    ids.reserve(list.pages().size());
    for (const BrowserPage& page : list.pages()) {
        ids.insert(page.id);
    }
    setSelection(ids);
}

// The addresses follow the order of the rows, not the order of the clicks.
QString BrowserLinkPanelModel::selectedText() const {
    QStringList urls;
    for (const BrowserPage& page : list.selectedPages()) {
        urls.append(page.url);
    }
    return urls.join(QLatin1Char('\n'));
}

// Without a target canPaste turns false and message() asks for a cursor position, while the panel
// stays open and copying still works.
void BrowserLinkPanelModel::forgetTarget() {
    m_target.reset();
    Q_EMIT statusChanged();
}

void BrowserLinkPanelModel::insertSelection() {
    const QString text = selectedText();
    if (text.isEmpty() || m_isPasting) {
        return;
    }
    const std::optional<RunningApplication> front = hooks.frontmost();
    const bool usable = m_target && hooks.isRunning(m_target->pid) && !hooks.isSelf(*m_target) && front;
    // A third application in front means the user moved on: pasting there would be a surprise.
    if (!usable || (front->pid != m_target->pid && !hooks.isSelf(*front))) {
        forgetTarget();
        return;
    }
    const quint64 generation = m_session.generation();
    // Set before the window is asked to go, so that the loss of the keyboard this causes is
    // ignored by resignedKey() and does not end the showing.
    m_isPasting = true;
    Q_EMIT statusChanged();
    Q_EMIT windowRequested(Window::orderOut);
    QPointer<BrowserLinkPanelModel> weak(this);
    // A paste begun in generation 3 and cancelled leaves the session at 4, and a new showing makes
    // it 5. The late completion still carries 3 and so cannot close or alter that showing.
    hooks.paste(text, *m_target, [weak, generation](bool pasted) {
        if (!weak || !weak->m_session.isOpen() || weak->m_session.generation() != generation) {
            return;
        }
        // Cleared before cancel(), which would otherwise advance the paste generation for a paste
        // that has already finished.
        weak->m_isPasting = false;
        if (pasted) {
            weak->cancel();
            return;
        }
        weak->m_target.reset();
        Q_EMIT weak->windowRequested(Window::front);
        Q_EMIT weak->statusChanged();
    });
}

void BrowserLinkPanelModel::copySelection() {
    const QString text = selectedText();
    if (text.isEmpty() || m_isPasting) {
        return;
    }
    // The text was taken beforehand, as cancel() empties the rows and the selection.
    hooks.copy(text);
    cancel();
}

void BrowserLinkPanelModel::openSettings() {
    cancel();
    hooks.openSettings();
}

void BrowserLinkPanelModel::resignedKey() {
    if (!m_isPresented || m_isPasting) {
        return;
    }
    // The state is checked again when the grace runs out, because a paste may have started or the
    // showing may have ended meanwhile.
    keyLoss.lost(this, [this] {
        if (m_isPresented && !m_isPasting) {
            cancel();
        }
    });
}

void BrowserLinkPanelModel::tookKey() {
    keyLoss.voidLoss();
}

QString BrowserLinkPanelModel::browserLabel(LinkBrowser browser) const {
    const auto found = m_session.results().find(browser);
    const BrowserPageResult* result = found == m_session.results().end() ? nullptr : &found->second;
    const int code = codeOf(result);
    QString status;
    // Pending comes first: a browser that has not answered has no result, and would otherwise be
    // shown with a count of 0 pages.
    if (pending.contains(browser)) {
        status = localized(QStringLiteral("Reading…"));
    } else if (code == notAskedCode) {
        status = localized(QStringLiteral("Permission needed"));
    } else if (code == refusedCode) {
        status = localized(QStringLiteral("Permission denied"));
    } else if (code == notRunningCode) {
        status = localized(QStringLiteral("Not running"));
    } else if ((result && result->errorMessage) || code != 0) {
        status = localized(QStringLiteral("Some pages could not be read"));
    } else {
        status = localizedWithCount(QStringLiteral("%d pages"), result ? result->tabs.size() : 0);
    }
    return LinkBrowsers::displayName(browser) + QStringLiteral(" · ") + status;
}

// True only for the two permission codes, and not while the browser is still being read.
bool BrowserLinkPanelModel::showsSettings(LinkBrowser browser) const {
    const auto found = m_session.results().find(browser);
    const int code = codeOf(found == m_session.results().end() ? nullptr : &found->second);
    return (code == notAskedCode || code == refusedCode) && !pending.contains(browser);
}

QVariantList BrowserLinkPanelModel::browsers() const {
    QVariantList list;
    for (const LinkBrowser browser : LinkBrowsers::all()) {
        list.append(QVariantMap{{QStringLiteral("label"), browserLabel(browser)},
                                {QStringLiteral("showSettings"), showsSettings(browser)}});
    }
    return list;
}

QString BrowserLinkPanelModel::message() const {
    if (!m_target) {
        return localized(QStringLiteral("Place the cursor in an input field and press the shortcut again to paste."));
    }
    // Nothing is called unmatched until the last browser has answered, since its pages may still
    // fill the list.
    if (list.pages().isEmpty() && pending.isEmpty()) {
        return localized(QStringLiteral("No matching web pages. Open a page or manage access in Settings."));
    }
    return localized(QStringLiteral("Return to paste · Command-click to select more · Esc to cancel"));
}
