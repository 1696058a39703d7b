#include "Platform/X11/ApplicationIndex.h"

#include "Platform/UnwaitedPool.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>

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
    return !id.isEmpty() && id.size() <= ApplicationIndex::longestId && !id.contains(QLatin1Char('/')) &&
           !id.contains(QChar(0)) && !id.startsWith(QLatin1Char('.'));
}

// One lookup's looks at the file system: at most probeLimit of them, and no folder entered twice.
class Search {
public:
    explicit Search(const ApplicationIndex::Probe& probe) : probe(probe) {}

    // None once the looks are spent.
    std::optional<ApplicationIndex::Node> look(const QString& path) {
        if (left == 0) {
            return std::nullopt;
        }
        --left;
        return probe(path);
    }
    bool enter(const ApplicationIndex::Node& folder) {
        const auto identity = std::pair(folder.device, folder.inode);
        if (entered.contains(identity)) {
            return false;
        }
        entered.insert(identity);
        return true;
    }

private:
    const ApplicationIndex::Probe& probe;
    int left = ApplicationIndex::probeLimit;
    QSet<std::pair<quint64, quint64>> entered;
};

// Names the folder reading skips: hidden ones, and "." and ".." that would leave the folder.
bool isListedName(QStringView name) {
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.'));
}

// A file in a subfolder has the id of its relative path with '/' turned into '-', so the id
// "org-example-App" may live at org-example-App.desktop, org/example-App.desktop, ... Each dash is
// looked at once per folder entered, and each folder is entered once, so the looks grow with the id's
// dashes times the folders that match its beginning, and never past the search's limit.
std::optional<QString> findIn(Search& search, const QString& dir, QStringView id) {
    if (!isListedName(id)) {
        return std::nullopt;
    }
    const QString direct = QString(dir).append(QLatin1Char('/')).append(id).append(suffix);
    const auto node = search.look(direct);
    if (!node) {
        return std::nullopt;
    }
    if (node->kind == ApplicationIndex::Node::Kind::file) {
        return direct;
    }
    for (qsizetype dash = id.indexOf(QLatin1Char('-')); dash >= 0; dash = id.indexOf(QLatin1Char('-'), dash + 1)) {
        const QStringView folderName = id.left(dash);
        if (!isListedName(folderName)) {
            continue;
        }
        const QString sub = QString(dir).append(QLatin1Char('/')).append(folderName);
        const auto folder = search.look(sub);
        if (!folder) {
            return std::nullopt;
        }
        if (folder->kind == ApplicationIndex::Node::Kind::folder && search.enter(*folder)) {
            if (auto found = findIn(search, sub, id.mid(dash + 1))) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// What an entry installs; none for a hidden entry.
std::optional<ApplicationIndex::Entry> entryOf(const QString& id, const QString& path, const DesktopEntry& entry,
                                               const QLocale& locale) {
    if (entry.isTrue(QStringLiteral("Hidden"))) {
        return std::nullopt;
    }
    ApplicationIndex::Entry e;
    e.isApplication = entry.value(QStringLiteral("Type")).value_or(QString()) == QLatin1String("Application");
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

ApplicationIndex::ApplicationIndex(QStringList applicationDirs, Reader read, Probe probe)
    : applicationDirs(std::move(applicationDirs)), read(std::move(read)), look(std::move(probe)),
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

ApplicationIndex::Node ApplicationIndex::probe(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        return {};
    }
    if (S_ISDIR(info.st_mode)) {
        return {Node::Kind::folder, quint64(info.st_dev), quint64(info.st_ino)};
    }
    if (S_ISLNK(info.st_mode) && ::stat(native.constData(), &info) != 0) {
        return {};
    }
    return S_ISREG(info.st_mode) ? Node{Node::Kind::file, quint64(info.st_dev), quint64(info.st_ino)} : Node{};
}

void ApplicationIndex::refreshIfStale() {
    // Without a watch (a folder made after the start, or no watches left) a changed folder shows in its time.
    if (folderStamps() != stamps || (complete && namedFor != QLocale())) {
        changed();
    }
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
        return std::pair(scan(dirs, locale, read), locale);
    }).then(watcher.get(), [this, generation = changes](std::pair<QList<Entry>, QLocale> read) {
        adopt(generation, std::move(read.first), read.second);
    });
}

void ApplicationIndex::adopt(quint64 generation, QList<Entry> entries, const QLocale& locale) {
    scanning = false;
    if (!complete || generation > adopted) {
        all = std::move(entries);
        byId.clear();
        byId.reserve(all.size());
        for (qsizetype i = 0; i < all.size(); ++i) {
            byId.insert(all.at(i).id, i);
        }
        namedFor = locale;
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
            if (auto entry = entryOf(id, path, DesktopEntry::parse(*contents), locale)) {
                found.append(std::move(*entry));
            }
        }
    }
    return found;
}

std::optional<ApplicationIndex::Located> ApplicationIndex::locate(const QStringList& dirs, const QString& id,
                                                                  const Reader& read, const Probe& probe) {
    if (!isPlainId(id)) {
        return std::nullopt;
    }
    // One limit for all the folders: an id that finds nothing costs the same however many there are.
    Search search(probe);
    for (const QString& dir : dirs) {
        if (auto path = findIn(search, dir, id)) {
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
        if (auto entry = locateEntry(id); entry && entry->isApplication) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<ApplicationIndex::Entry> ApplicationIndex::locateEntry(const QString& id) const {
    const auto found = locate(applicationDirs, id, read, look);
    return found ? entryOf(id, found->path, found->entry, QLocale()) : std::nullopt;
}

std::optional<ApplicationIndex::Entry> ApplicationIndex::find(const QString& id) {
    refreshIfStale();
    if (complete && namedFor == QLocale()) {
        const auto at = byId.constFind(id);
        return at == byId.cend() ? std::nullopt : std::optional(all.at(*at));
    }
    return locateEntry(id);
}

std::optional<ApplicationIndex::Entry> ApplicationIndex::match(const QString& instance, const QString& windowClass,
                                                               const QStringList& executableNames) {
    refreshIfStale();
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
            if (e.isApplication && test(e)) {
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
