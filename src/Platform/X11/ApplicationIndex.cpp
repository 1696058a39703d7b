#include "Platform/X11/ApplicationIndex.h"

#include "Platform/UnwaitedPool.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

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

// Identifiers come from other programs (the pasteboard's source marker, WM_CLASS): only plain file
// names may reach the file system.
bool isPlainId(const QString& id) {
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QChar(0)) &&
           !id.startsWith(QLatin1Char('.'));
}

// A file in a subfolder has the id of its relative path with '/' turned into '-', so the id
// "org-example-App" may live at org-example-App.desktop, org/example-App.desktop, ...
std::optional<QString> findIn(const QString& dir, const QString& id) {
    const QString direct = dir + QLatin1Char('/') + id + suffix;
    if (QFileInfo(direct).isFile()) {
        return direct;
    }
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash > 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QString sub = dir + QLatin1Char('/') + id.left(dash);
        if (QFileInfo(sub).isDir()) {
            if (auto found = findIn(sub, id.mid(dash + 1))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// The application an entry installs; none for a hidden entry or one of another type.
std::optional<ApplicationIndex::Entry> applicationOf(const QString& id, const QString& path, const DesktopEntry& entry,
                                                     const QLocale& locale) {
    if (entry.isTrue(QStringLiteral("Hidden")) ||
        entry.value(QStringLiteral("Type")).value_or(QString()) != QLatin1String("Application")) {
        return std::nullopt;
    }
    ApplicationIndex::Entry e;
    e.id = id;
    e.path = path;
    e.name = entry.localizedValue(QStringLiteral("Name"), locale).value_or(QString()).trimmed();
    e.startupWMClass = entry.value(QStringLiteral("StartupWMClass")).value_or(QString());
    e.hiddenFromMenus = entry.isTrue(QStringLiteral("NoDisplay"));
    for (const QString& program : {execProgram(entry.value(QStringLiteral("Exec")).value_or(QString())),
                                   QFileInfo(entry.value(QStringLiteral("TryExec")).value_or(QString())).fileName()}) {
        if (!program.isEmpty() && !e.executables.contains(program)) {
            e.executables.append(program);
        }
    }
    return e;
}

} // namespace

ApplicationIndex::ApplicationIndex(QStringList applicationDirs, Reader read)
    : applicationDirs(std::move(applicationDirs)), read(std::move(read)),
      watcher(std::make_unique<QFileSystemWatcher>()) {
    // Entries installed, removed, or saved by renaming a new file into place, as installers and editors do.
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, watcher.get(), [this] { changed(); });
    changed();
}

ApplicationIndex::~ApplicationIndex() = default;

QHash<QString, QDateTime> ApplicationIndex::folderStamps() const {
    QHash<QString, QDateTime> current;
    for (const QString& dir : applicationDirs) {
        current.insert(dir, QFileInfo(dir).lastModified());
    }
    return current;
}

void ApplicationIndex::changed() {
    ++changes;
    if (!scanning) {
        startScan();
    }
}

void ApplicationIndex::startScan() {
    scanning = true;
    stamps = folderStamps();
    // A folder made or made again since the last reading is watched from now on.
    QStringList unwatched;
    for (const QString& dir : std::as_const(applicationDirs)) {
        if (stamps.value(dir).isValid() && !watcher->directories().contains(dir)) {
            unwatched.append(dir);
        }
    }
    if (!unwatched.isEmpty()) {
        watcher->addPaths(unwatched);
    }
    // Folders can sit on a slow or stalled mount: the interface and a quit never wait for the reading.
    QtConcurrent::run(&UnwaitedPool::named(QStringLiteral("Application folders")), [dirs = applicationDirs, read = read,
                                                                                    locale = QLocale()] {
        return scan(dirs, locale, read);
    }).then(watcher.get(), [this, generation = changes](QList<Entry> entries) {
        adopt(generation, std::move(entries));
    });
}

void ApplicationIndex::adopt(quint64 generation, QList<Entry> entries) {
    scanning = false;
    if (!complete || generation > adopted) {
        all = std::move(entries);
        adopted = generation;
        complete = true;
    }
    // Changes that came while the folders were read are read again, once for all of them.
    if (changes > generation) {
        startScan();
    }
}

QList<ApplicationIndex::Entry> ApplicationIndex::scan(const QStringList& dirs, const QLocale& locale,
                                                      const Reader& read) {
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
            const auto contents = read(path);
            if (!contents) {
                continue;
            }
            if (auto entry = applicationOf(id, path, DesktopEntry::parse(*contents), locale)) {
                found.append(std::move(*entry));
            }
        }
    }
    return found;
}

std::optional<ApplicationIndex::Located> ApplicationIndex::locate(const QStringList& dirs, const QString& id,
                                                                  const Reader& read) {
    if (!isPlainId(id)) {
        return std::nullopt;
    }
    for (const QString& dir : dirs) {
        if (auto path = findIn(dir, id)) {
            const auto contents = read(*path);
            if (!contents) {
                return std::nullopt;
            }
            DesktopEntry entry = DesktopEntry::parse(*contents);
            // A hidden entry deletes the application, also for the folders after it.
            if (entry.isTrue(QStringLiteral("Hidden"))) {
                return std::nullopt;
            }
            return Located{*path, std::move(entry)};
        }
    }
    return std::nullopt;
}

std::optional<ApplicationIndex::Entry> ApplicationIndex::matchById(const QStringList& classes) const {
    QStringList ids;
    for (const QString& part : classes) {
        for (const QString& id : {part, part.toLower()}) {
            if (!ids.contains(id)) {
                ids.append(id);
            }
        }
    }
    for (const QString& id : std::as_const(ids)) {
        if (const auto found = locate(applicationDirs, id, read)) {
            if (auto entry = applicationOf(id, found->path, found->entry, QLocale())) {
                return entry;
            }
        }
    }
    return std::nullopt;
}

std::optional<ApplicationIndex::Entry> ApplicationIndex::match(const QString& instance, const QString& windowClass,
                                                               const QStringList& executableNames) {
    // Without a watch (a folder made after the start, or no watches left) a changed folder shows in its time.
    if (folderStamps() != stamps) {
        changed();
    }
    QStringList classes;
    for (const QString& part : {windowClass, instance}) {
        if (!part.isEmpty()) {
            classes.append(part);
        }
    }
    if (!complete) {
        return matchById(classes);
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
