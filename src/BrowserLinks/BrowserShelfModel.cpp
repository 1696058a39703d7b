#include "BrowserShelfModel.h"

#include "ClipStripEmptyState.h"
#include "Localization.h"

BrowserShelfModel::BrowserShelfModel(QObject* parent) : QObject(parent) {}

BrowserShelfModel& BrowserShelfModel::shared() {
    static BrowserShelfModel* instance = new BrowserShelfModel();
    return *instance;
}

void BrowserShelfModel::setQuery(const QString& query) {
    if (query == m_query) {
        return;
    }
    m_query = query;
    Q_EMIT queryChanged();
    selectFirst();
}

void BrowserShelfModel::end() {
    ++m_generation;
    setLoading(false);
    setSessionOpen(false);
}

void BrowserShelfModel::refresh() {
    ++m_generation;
    setSessionOpen(true);
    // No page reader on this platform: the read ends at once with no pages.
    setLoading(false);
}

void BrowserShelfModel::selectFirst() {
    // No pages to select until pages can be read.
}

void BrowserShelfModel::setLoading(bool loading) {
    if (loading != m_isLoading) {
        m_isLoading = loading;
        Q_EMIT isLoadingChanged();
    }
}

void BrowserShelfModel::setSessionOpen(bool open) {
    if (open != m_isSessionOpen) {
        m_isSessionOpen = open;
        Q_EMIT isSessionOpenChanged();
    }
}

QString BrowserShelfModel::emptySymbol() const {
    return m_query.isEmpty() ? QStringLiteral("globe") : QStringLiteral("magnifyingglass");
}

QString BrowserShelfModel::emptyTitle() const {
    return m_query.isEmpty() ? localized(QStringLiteral("No Open Web Pages")) : ClipStripEmptyState::noMatches(m_query);
}
