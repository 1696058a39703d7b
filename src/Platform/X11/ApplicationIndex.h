#pragma once

#include "Platform/X11/DesktopEntry.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

// The installed applications of the XDG application folders, for finding the one a window or a
// copy's source marker names. The folders are read off the interface thread: at the start, and again
// whenever one changes. Lookups answer from the last complete reading meanwhile; before the first one
// has finished, from the files the ids name, each found with a bounded number of probes. Lives on
// the interface thread.
class ApplicationIndex {
public:
    struct Entry {
        QString id;
        QString path;
        QString name;
        QString startupWMClass;
        // File names of the Exec program and of TryExec.
        QStringList executables;
        // NoDisplay: installed, yet kept out of the desktop's menus.
        bool hiddenFromMenus = false;
        // Type=Application; other entries (links, folders) are found by id only.
        bool isApplication = true;
    };

    // The bytes of one file, none when it is not a regular file or cannot be read. Called on any thread.
    using Reader = std::function<std::optional<QByteArray>(const QString& path)>;

    // What one look at a path finds. A link counts as what it leads to when that is a regular file;
    // a link to a folder is not a folder to enter, as the folder reading never enters one either.
    struct Node {
        enum class Kind { nothing, file, folder };
        Kind kind = Kind::nothing;
        quint64 device = 0;
        quint64 inode = 0;
    };
    using Probe = std::function<Node(const QString& path)>;
    static Node probe(const QString& path);

    // An id longer than a file name may be is not looked up; the lookup of one id looks at no more
    // than `probeLimit` paths, whatever its dashes and the folders hold.
    static constexpr qsizetype longestId = 255;
    static constexpr int probeLimit = 256;

    // The folders in precedence order. Starts reading them.
    explicit ApplicationIndex(QStringList applicationDirs, Reader read = &DesktopEntry::readFile,
                              Probe probe = &ApplicationIndex::probe);
    ~ApplicationIndex();

    // The visible entry of the desktop-file id, of any type, named for the current locale. Reads no
    // folder once the first reading is complete.
    std::optional<Entry> find(const QString& id);

    // The application of a window, by the first rule that matches: StartupWMClass equal to a
    // part of WM_CLASS (exactly, then ignoring case); a desktop-file id, or its last dotted
    // component, equal to a part of WM_CLASS ignoring case; the Exec program's file name equal
    // to one of the process's names. Reads no folder: until the first reading has finished, only
    // the entries whose ids are the parts of WM_CLASS are looked at, each by its own file.
    std::optional<Entry> match(const QString& instance, const QString& windowClass, const QStringList& executableNames);

    // Whether a reading of the folders has finished.
    bool isComplete() const { return complete; }

    // Every visible entry of the folders, read afresh and named by `locale`; touches no index, so any
    // thread may call it.
    static QList<Entry> scan(const QStringList& dirs, const QLocale& locale,
                             const Reader& read = &DesktopEntry::readFile);

    struct Located {
        QString path;
        DesktopEntry entry;
    };
    // The file of the desktop-file id by the folders' precedence, without reading the folders; none
    // when no folder has it, when the id is no plain file name, when the entry is hidden (which
    // hides it for the folders after it too), or when `probeLimit` looks did not find it. Any thread.
    static std::optional<Located> locate(const QStringList& dirs, const QString& id,
                                         const Reader& read = &DesktopEntry::readFile,
                                         const Probe& probe = &ApplicationIndex::probe);

private:
    QHash<QString, QDateTime> folderStamps() const;
    // Starts a reading when a folder changed unseen or names are wanted in another locale.
    void refreshIfStale();
    void changed();
    void startScan();
    void adopt(quint64 generation, QList<Entry> entries, const QLocale& locale);
    std::optional<Entry> matchById(const QStringList& classes) const;
    std::optional<Entry> locateEntry(const QString& id) const;

    QStringList applicationDirs;
    Reader read;
    Probe look;
    // The folders' times when the latest reading began.
    QHash<QString, QDateTime> stamps;
    QList<Entry> all;
    QHash<QString, qsizetype> byId;
    // The locale the last complete reading named the entries for.
    QLocale namedFor;
    bool complete = false;
    bool scanning = false;
    // Counts the changes seen; a reading carries the count at its start, and one older than the
    // index held is never adopted.
    quint64 changes = 0;
    quint64 adopted = 0;
    // Also the receiver of the readings' results: they die with it.
    std::unique_ptr<QFileSystemWatcher> watcher;
};
