#include "Platform/X11/ApplicationIndex.h"

#include "Platform/X11/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

namespace {

const QString suffix = QStringLiteral(".desktop");

// The program an Exec line runs, past "env" and its variable assignments.
QString execProgram(const QString& exec) {
    const QStringList args = DesktopEntry::splitExec(exec);
    qsizetype i = 0;
    if (i < args.size() && QFileInfo(args.at(i)).fileName() == QLatin1String("env")) {
        ++i;
        while (i < args.size() && args.at(i).contains(QLatin1Char('=')) && !args.at(i).startsWith(QLatin1Char('-'))) {
            ++i;
        }
    }
    return i < args.size() ? QFileInfo(args.at(i)).fileName() : QString();
}

QString lastComponent(const QString& id) {
    return id.section(QLatin1Char('.'), -1);
}

} // namespace

ApplicationIndex::ApplicationIndex(QStringList applicationDirs) : applicationDirs(std::move(applicationDirs)) {}

const QList<ApplicationIndex::Entry>& ApplicationIndex::entries() {
    refreshIfChanged();
    return all;
}

void ApplicationIndex::refreshIfChanged() {
    QHash<QString, QDateTime> current;
    for (const QString& dir : applicationDirs) {
        current.insert(dir, QFileInfo(dir).lastModified());
    }
    if (built && current == stamps) {
        return;
    }
    stamps = current;
    built = true;
    all = scan(applicationDirs, QLocale());
}

QList<ApplicationIndex::Entry> ApplicationIndex::scan(const QStringList& dirs, const QLocale& locale) {
    QList<Entry> found;
    QSet<QString> seen;
    for (const QString& dir : dirs) {
        const QDir base(dir);
        QStringList paths;
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths.append(it.next());
        }
        paths.sort();
        for (const QString& path : paths) {
            QString id = base.relativeFilePath(path);
            id.chop(suffix.size());
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // An id in an earlier folder hides the later ones, also when it is a hidden entry.
            if (seen.contains(id)) {
                continue;
            }
            seen.insert(id);
            const auto entry = DesktopEntry::read(path);
            if (!entry || entry->isTrue(QStringLiteral("Hidden")) ||
                entry->value(QStringLiteral("Type")).value_or(QString()) != QLatin1String("Application")) {
                continue;
            }
            Entry e;
            e.id = id;
            e.path = path;
            e.name = entry->localizedValue(QStringLiteral("Name"), locale).value_or(QString()).trimmed();
            e.startupWMClass = entry->value(QStringLiteral("StartupWMClass")).value_or(QString());
            e.hiddenFromMenus = entry->isTrue(QStringLiteral("NoDisplay"));
            for (const QString& program :
                 {execProgram(entry->value(QStringLiteral("Exec")).value_or(QString())),
                  QFileInfo(entry->value(QStringLiteral("TryExec")).value_or(QString())).fileName()}) {
                if (!program.isEmpty() && !e.executables.contains(program)) {
                    e.executables.append(program);
                }
            }
            found.append(e);
        }
    }
    return found;
}

std::optional<ApplicationIndex::Entry> ApplicationIndex::match(const QString& instance, const QString& windowClass,
                                                               const QStringList& executableNames) {
    refreshIfChanged();
    QStringList classes;
    for (const QString& part : {windowClass, instance}) {
        if (!part.isEmpty()) {
            classes.append(part);
        }
    }
    auto find = [this](const auto& test) -> std::optional<Entry> {
        for (const Entry& e : std::as_const(all)) {
            if (test(e)) {
                return e;
            }
        }
        return std::nullopt;
    };
    if (!classes.isEmpty()) {
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            auto found = find(
                [&](const Entry& e) { return !e.startupWMClass.isEmpty() && classes.contains(e.startupWMClass, cs); });
            if (found) {
                return found;
            }
        }
        auto found = find([&](const Entry& e) {
            return classes.contains(e.id, Qt::CaseInsensitive) ||
                   classes.contains(lastComponent(e.id), Qt::CaseInsensitive);
        });
        if (found) {
            return found;
        }
    }
    for (const QString& name : executableNames) {
        auto found = find([&](const Entry& e) { return e.executables.contains(name); });
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}
