/*
 * Reads the installed applications on a pool thread, sorts them by name into `all`, and derives
 * the filtered and ranked rows in `shown` from that. A finished read enters through adopt(); both
 * it and a changed search text run refilter(), which rebuilds the rows inside a model reset and
 * picks the current row. Exclusions are not kept here: they are looked up in the settings whenever
 * a row is asked about, adding writes to the settings, and their change signal refreshes the
 * marks.
 */
#include "Settings/Window/ExcludedAppPickerModel.h"

#include "Language/Localization.h"
#include "Platform/UnwaitedPool.h"
#include "Settings/Model/Settings.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Util/AppIconProvider.h"

#include <QCollator>
#include <QUrl>
#include <QtConcurrent>
#include <algorithm>

namespace {

QString displayName(const InstalledApplication& application) {
    return application.name.isEmpty() ? application.id : application.name;
}

// Composes the text first, so that a letter typed with a separate combining accent equals the same
// letter stored as one character, then drops case. Accents still count: "cafe" does not find
// "Café".
QString folded(const QString& text) {
    return text.normalized(QString::NormalizationForm_C).toLower();
}

} // namespace

ExcludedAppPickerModel::ExcludedAppPickerModel(Settings& settings, Source source, QObject* parent)
    : QAbstractListModel(parent), settings(settings), source(std::move(source)) {
    connect(&settings, &Settings::ignoredSourceAppBundleIDsChanged, this, &ExcludedAppPickerModel::exclusionsChanged);
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this,
            &ExcludedAppPickerModel::emptyTextChanged);
}

ExcludedAppPickerModel::~ExcludedAppPickerModel() = default;

int ExcludedAppPickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown.size());
}

QVariant ExcludedAppPickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown.size()) {
        return {};
    }
    const InstalledApplication& application = shown.at(index.row());
    switch (role) {
    case IdRole:
        return application.id;
    case Qt::DisplayRole:
    case NameRole:
        return displayName(application);
    case IconRole:
        // Encoded because the identifier becomes part of a URL, where a character such as # or ?
        // would otherwise end the path.
        return QString(QStringLiteral("image://appicon/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(application.id)));
    case HasIconRole:
        // Without an icon theme even the generic icon can be missing; the view draws its own then.
        return !AppIconProvider::icon(application.id).isNull();
    case ExcludedRole:
        return isExcluded(application.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ExcludedAppPickerModel::roleNames() const {
    return {{IdRole, "appId"},
            {NameRole, "name"},
            {IconRole, "icon"},
            {HasIconRole, "hasIcon"},
            {ExcludedRole, "excluded"}};
}

void ExcludedAppPickerModel::reload() {
    // Numbers the reads: if a second one starts before the first has finished, the first comes
    // back with 1 while `generation` is 2, and its list is ignored.
    const quint64 asked = ++generation;
    if (!m_loading) {
        m_loading = true;
        Q_EMIT loadingChanged();
        Q_EMIT emptyTextChanged();
    }
    // Folders can sit on a slow or stalled mount: a quit does not wait for the read.
    QtConcurrent::run(&UnwaitedPool::named(QStringLiteral("Application folders")), [read = source] {
        // The worker calls its own copy of the source and so never touches the model, which may be
        // destroyed meanwhile. An unset source gives an empty list.
        return read ? read() : QList<InstalledApplication>();
    }).then(this, [this, asked](QList<InstalledApplication> applications) {
        // With `this` as context the continuation runs on the model's thread, and not at all once
        // the model is gone, so members can be used here without a lock.
        if (asked == generation) {
            adopt(std::move(applications));
        }
    });
}

void ExcludedAppPickerModel::adopt(QList<InstalledApplication> applications) {
    const auto& own = SettingsEnvironment::shared().ownApplicationID;
    const QString ownID = own ? own() : QString();
    // When the program's own identifier is not known nothing is removed, not even an entry whose
    // identifier is empty.
    applications.removeIf([&ownID](const InstalledApplication& a) { return !ownID.isEmpty() && a.id == ownID; });
    QCollator collator{QLocale()};
    // Compares digits as numbers, so "Tool 2" comes before "Tool 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(applications.begin(), applications.end(),
                     [&collator](const InstalledApplication& a, const InstalledApplication& b) {
                         const int order = collator.compare(displayName(a), displayName(b));
                         // Equal names are ordered by identifier, which keeps their order
                         // independent of the order in which the folders were read.
                         return order != 0 ? order < 0 : a.id < b.id;
                     });
    all = std::move(applications);
    m_loading = false;
    // Set before refilter(), which emits emptyTextChanged: a view that reads emptyText() at that
    // moment must already see that a read has finished, or an empty first result would show no
    // text.
    everRead = true;
    refilter();
    Q_EMIT loadingChanged();
}

std::optional<int> ExcludedAppPickerModel::rank(const InstalledApplication& application, const QString& query) {
    // Trims the ends and joins runs of spaces, so the split below yields no empty words and the
    // whole phrase can be compared with the name.
    const QString wanted = folded(query).simplified();
    if (wanted.isEmpty()) {
        return 2;
    }
    const QString name = folded(displayName(application));
    const QString id = folded(application.id);
    for (const QString& word : wanted.split(QLatin1Char(' '))) {
        if (!name.contains(word) && !id.contains(word)) {
            return std::nullopt;
        }
    }
    if (name.startsWith(wanted)) {
        return 0;
    }
    // For the name "Text Editor Plus", "tex" gives 0, "editor pl" gives 1, and "plus text" gives
    // 2, since both words occur but not as one phrase. A word counts as begun only after a space,
    // not after a hyphen.
    return name.contains(QLatin1Char(' ') + wanted) ? 1 : 2;
}

void ExcludedAppPickerModel::refilter() {
    QList<std::pair<int, InstalledApplication>> found;
    for (const InstalledApplication& application : std::as_const(all)) {
        if (const auto at = rank(application, m_searchText)) {
            found.append({*at, application});
        }
    }
    // Name order within each rank, as `all` is in name order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    beginResetModel();
    shown.clear();
    for (const auto& [at, application] : std::as_const(found)) {
        shown.append(application);
    }
    endResetModel();
    // The first application that can still be added is the one Return adds.
    const auto addable =
        std::find_if(shown.cbegin(), shown.cend(), [this](const InstalledApplication& a) { return !isExcluded(a.id); });
    // If the first of three rows is excluded, row 1 becomes current. If all are excluded it is row
    // 0, so the keyboard still has a place to start while canAdd() is false.
    m_currentRow = shown.isEmpty() ? -1 : addable == shown.cend() ? 0 : int(addable - shown.cbegin());
    // Emitted even when the number is the same, because another application may now be in that row
    // and canAdd() may differ.
    Q_EMIT currentChanged();
    Q_EMIT emptyTextChanged();
}

void ExcludedAppPickerModel::setSearchText(const QString& text) {
    if (text == m_searchText) {
        return;
    }
    m_searchText = text;
    Q_EMIT searchTextChanged();
    refilter();
}

void ExcludedAppPickerModel::setCurrentRow(int row) {
    const int next = row >= 0 && row < shown.size() ? row : -1;
    if (next == m_currentRow) {
        return;
    }
    m_currentRow = next;
    Q_EMIT currentChanged();
}

bool ExcludedAppPickerModel::canAdd() const {
    return m_currentRow >= 0 && m_currentRow < shown.size() && !isExcluded(shown.at(m_currentRow).id);
}

QString ExcludedAppPickerModel::emptyText() const {
    if (!shown.isEmpty() || !everRead) {
        return {};
    }
    if (m_searchText.trimmed().isEmpty()) {
        return localized(QStringLiteral("No applications found"));
    }
    return localized(QStringLiteral("No matches for “%@”")).replace(QStringLiteral("%@"), m_searchText.trimmed());
}

void ExcludedAppPickerModel::moveSelection(int step) {
    if (shown.isEmpty()) {
        return;
    }
    // With no current row, either direction lands on row 0. With five rows, a step of 1 from row 4
    // stays at 4.
    setCurrentRow(std::clamp(m_currentRow < 0 ? 0 : m_currentRow + step, 0, int(shown.size()) - 1));
}

bool ExcludedAppPickerModel::addCurrent() {
    if (!canAdd()) {
        return false;
    }
    settings.addIgnoredSourceApp(shown.at(m_currentRow).id);
    return true;
}

bool ExcludedAppPickerModel::addRow(int row) {
    // A row out of range clears the current one, so addCurrent() then returns false and nothing is
    // excluded.
    setCurrentRow(row);
    return addCurrent();
}

bool ExcludedAppPickerModel::isExcluded(const QString& id) const {
    return settings.ignoredSourceAppBundleIDs().contains(id);
}

void ExcludedAppPickerModel::exclusionsChanged() {
    if (!shown.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(shown.size()) - 1), {ExcludedRole});
    }
    // The current row has not moved, but canAdd uses this signal too and its value may have
    // changed with the exclusions.
    Q_EMIT currentChanged();
}
