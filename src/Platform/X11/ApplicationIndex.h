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

// The installed applications of the XDG application folders, for finding the one a window
// belongs to. The folders are read off the interface thread: at the start, and again whenever one
// changes. Lookups answer from the last complete reading meanwhile; before the first one has
// finished, from the desktop-file ids the window names. Lives on the interface thread.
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
    };

    // The bytes of one file, none when it is not a regular file or cannot be read. Called on any thread.
    using Reader = std::function<std::optional<QByteArray>(const QString& path)>;

    // The folders in precedence order. Starts reading them.
    explicit ApplicationIndex(QStringList applicationDirs, Reader read = &DesktopEntry::readFile);
    ~ApplicationIndex();

    // The application of a window, by the first rule that matches: StartupWMClass equal to a
    // part of WM_CLASS (exactly, then ignoring case); a desktop-file id, or its last dotted
    // component, equal to a part of WM_CLASS ignoring case; the Exec program's file name equal
    // to one of the process's names. Reads no folder: until the first reading has finished, only
    // the entries whose ids are the parts of WM_CLASS are looked at, each by its own file.
    std::optional<Entry> match(const QString& instance, const QString& windowClass, const QStringList& executableNames);

    // Whether a reading of the folders has finished.
    bool isComplete() const { return complete; }

    // Reads the folders afresh, names by `locale`; touches no index, so any thread may call it.
    static QList<Entry> scan(const QStringList& dirs, const QLocale& locale,
                             const Reader& read = &DesktopEntry::readFile);

    struct Located {
        QString path;
        DesktopEntry entry;
    };
    // The file of the desktop-file id by the folders' precedence, without reading the folders; none
    // when no folder has it, when the id is no plain file name, or when the entry is hidden (which
    // hides it for the folders after it too). Any thread.
    static std::optional<Located> locate(const QStringList& dirs, const QString& id,
                                         const Reader& read = &DesktopEntry::readFile);

private:
    QHash<QString, QDateTime> folderStamps() const;
    void changed();
    void startScan();
    void adopt(quint64 generation, QList<Entry> entries);
    std::optional<Entry> matchById(const QStringList& classes) const;

    QStringList applicationDirs;
    Reader read;
    // The folders' times when the latest reading began.
    QHash<QString, QDateTime> stamps;
    QList<Entry> all;
    bool complete = false;
    bool scanning = false;
    // Counts the changes seen; a reading carries the count at its start, and one older than the
    // index held is never adopted.
    quint64 changes = 0;
    quint64 adopted = 0;
    // Also the receiver of the readings' results: they die with it.
    std::unique_ptr<QFileSystemWatcher> watcher;
};
