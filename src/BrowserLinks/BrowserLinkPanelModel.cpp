#include "BrowserLinks/BrowserLinkPanelModel.h"

#include "Language/Localization.h"

#include <QPointer>
#include <QVariantMap>

namespace {

constexpr int notAskedCode = -1744;
constexpr int refusedCode = -1743;
constexpr int notRunningCode = -600;

int codeOf(const BrowserPageResult* result) {
    return result ? result->errorCode.value_or(0) : 0;
}

} // namespace

BrowserLinkPanelModel::BrowserLinkPanelModel(Hooks hooks, QObject* parent)
    : QObject(parent), hooks(std::move(hooks)), queue(QStringLiteral("quillfen.browser-links")) {}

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
    m_selected.clear();
    forgetWanted();
    Q_EMIT rowsChanged();
    Q_EMIT statusChanged();
    Q_EMIT windowRequested(Window::orderOut);
}

void BrowserLinkPanelModel::refresh() {
    if (!m_isPresented || m_isPasting) {
        return;
    }
    // What the user chose stays chosen where the new read still has it.
    forgetWanted();
    if (!selectionIsDefault) {
        for (const BrowserPage& page : m_session.pages()) {
            if (m_selected.contains(page.id)) {
                wanted.append(page);
                if (page.id == anchorID) {
                    wantedAnchor = page;
                }
            }
        }
    }
    anchorID.clear();
    const quint64 generation = m_session.begin();
    m_selected.clear();
    selectionIsDefault = false;
    m_session.query = m_searchText;
    const QList<LinkBrowser> all = LinkBrowsers::all();
    pending = QSet<LinkBrowser>(all.begin(), all.end());
    Q_EMIT rowsChanged();
    Q_EMIT statusChanged();
    queue.start(generation, hooks.reader, this,
                [this](quint64 readGeneration, const BrowserPageResult& result) { deliver(readGeneration, result); });
}

void BrowserLinkPanelModel::deliver(quint64 generation, const BrowserPageResult& result) {
    if (!m_session.accept(generation, result)) {
        return;
    }
    pending.remove(result.browser);
    reloadRows();
    if (pending.isEmpty()) {
        forgetWanted();
    }
    Q_EMIT statusChanged();
}

void BrowserLinkPanelModel::reloadRows() {
    const QList<BrowserPage> list = m_session.pages();
    QSet<QString> kept;
    if (!selectionIsDefault) {
        for (const BrowserPage& page : list) {
            if (m_selected.contains(page.id)) {
                kept.insert(page.id);
            }
        }
    }
    for (auto want = wanted.begin(); want != wanted.end();) {
        // The same address open twice: the tab at the same place is the one that was chosen.
        const BrowserPage* found = nullptr;
        for (const BrowserPage& page : list) {
            if (page.browser == want->browser && page.url == want->url && !kept.contains(page.id) &&
                (!found || page.id == want->id)) {
                found = &page;
            }
        }
        if (!found) {
            ++want;
            continue;
        }
        kept.insert(found->id);
        if (wantedAnchor && *wantedAnchor == *want) {
            anchorID = found->id;
            wantedAnchor.reset();
        }
        want = wanted.erase(want);
    }
    selectionIsDefault = kept.isEmpty() && !list.isEmpty();
    if (selectionIsDefault) {
        kept.insert(list.first().id);
    }
    m_selected = kept;
    Q_EMIT rowsChanged();
}

void BrowserLinkPanelModel::forgetWanted() {
    wanted.clear();
    wantedAnchor.reset();
}

void BrowserLinkPanelModel::setSearchText(const QString& text) {
    if (text == m_searchText || m_isPasting) {
        return;
    }
    m_searchText = text;
    Q_EMIT searchTextChanged();
    m_session.query = text;
    m_selected.clear();
    selectionIsDefault = false;
    forgetWanted();
    reloadRows();
    Q_EMIT statusChanged();
}

void BrowserLinkPanelModel::setSelection(const QSet<QString>& ids) {
    m_selected = ids;
    selectionIsDefault = false;
    forgetWanted();
    Q_EMIT rowsChanged();
    Q_EMIT statusChanged();
}

void BrowserLinkPanelModel::clickRow(int row, int modifiers) {
    const QList<BrowserPage> list = m_session.pages();
    if (row < 0 || row >= list.size() || m_isPasting) {
        return;
    }
    const QString id = list.at(row).id;
    QSet<QString> ids = m_selected;
    if (modifiers & Qt::ControlModifier) {
        if (!ids.remove(id)) {
            ids.insert(id);
        }
    } else if (modifiers & Qt::ShiftModifier) {
        qsizetype from = row;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).id == anchorID) {
                from = i;
            }
        }
        for (qsizetype i = std::min<qsizetype>(from, row); i <= std::max<qsizetype>(from, row); ++i) {
            ids.insert(list.at(i).id);
        }
    } else {
        ids = {id};
    }
    if (!(modifiers & Qt::ShiftModifier)) {
        anchorID = id;
    }
    setSelection(ids);
}

int BrowserLinkPanelModel::currentRow() const {
    const QList<BrowserPage> list = m_session.pages();
    int first = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == anchorID && m_selected.contains(anchorID)) {
            return int(i);
        }
        if (first < 0 && m_selected.contains(list.at(i).id)) {
            first = int(i);
        }
    }
    return first;
}

void BrowserLinkPanelModel::moveSelection(int step) {
    const QList<BrowserPage> list = m_session.pages();
    if (list.isEmpty()) {
        return;
    }
    const int current = currentRow();
    const int row = current < 0 ? 0 : std::clamp(current + step, 0, int(list.size()) - 1);
    anchorID = list.at(row).id;
    setSelection({anchorID});
}

void BrowserLinkPanelModel::selectAll() {
    QSet<QString> ids;
    for (const BrowserPage& page : m_session.pages()) {
        ids.insert(page.id);
    }
    setSelection(ids);
}

QString BrowserLinkPanelModel::selectedText() const {
    return m_session.selectedURLs(m_selected);
}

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
    m_isPasting = true;
    Q_EMIT statusChanged();
    Q_EMIT windowRequested(Window::orderOut);
    QPointer<BrowserLinkPanelModel> weak(this);
    hooks.paste(text, *m_target, [weak, generation](bool pasted) {
        if (!weak || !weak->m_session.isOpen() || weak->m_session.generation() != generation) {
            return;
        }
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
    if (m_session.pages().isEmpty() && pending.isEmpty()) {
        return localized(QStringLiteral("No matching web pages. Open a page or manage access in Settings."));
    }
    return localized(QStringLiteral("Return to paste · Command-click to select more · Esc to cancel"));
}

QVariantList BrowserLinkPanelModel::rows() const {
    QVariantList list;
    const QString openPage = localized(QStringLiteral("Open Web Page"));
    for (const BrowserPage& page : m_session.pages()) {
        list.append(QVariantMap{
            {QStringLiteral("id"), page.id},
            {QStringLiteral("title"), page.title.isEmpty() ? page.url : page.title},
            {QStringLiteral("detail"), openPage + QStringLiteral(" · ") + LinkBrowsers::displayName(page.browser) +
                                           QStringLiteral(" · ") + page.url},
            {QStringLiteral("selected"), m_selected.contains(page.id)},
        });
    }
    return list;
}
