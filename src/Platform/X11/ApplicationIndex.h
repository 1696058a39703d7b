#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// The installed applications of the XDG application folders, for finding the one a window
// belongs to. Rebuilt when a folder has changed since it was last read.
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

    // The folders in precedence order.
    explicit ApplicationIndex(QStringList applicationDirs);

    // The application of a window, by the first rule that matches: StartupWMClass equal to a
    // part of WM_CLASS (exactly, then ignoring case); a desktop-file id, or its last dotted
    // component, equal to a part of WM_CLASS ignoring case; the Exec program's file name equal
    // to one of the process's names.
    std::optional<Entry> match(const QString& instance, const QString& windowClass, const QStringList& executableNames);

    const QList<Entry>& entries();

    // Reads the folders afresh, names by `locale`; touches no index, so any thread may call it.
    static QList<Entry> scan(const QStringList& dirs, const QLocale& locale);

private:
    void refreshIfChanged();

    QStringList applicationDirs;
    QHash<QString, QDateTime> stamps;
    QList<Entry> all;
    bool built = false;
};
