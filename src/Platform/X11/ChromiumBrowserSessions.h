#pragma once

#include "Platform/BrowserSessions.h"

#include <QStringList>
#include <optional>

// The open pages of Chrome, Chromium and Edge on Linux, read from the session files of their
// user-data folders (plain and Flatpak installs), with titles from the profile's History where
// the session has none. A folder counts while its SingletonLock names a live process on this host.
class ChromiumBrowserSessions : public BrowserSessions {
public:
    struct Locations {
        // $CHROME_CONFIG_HOME, else $XDG_CONFIG_HOME, else ~/.config.
        QString configHome;
        QString home;
        QString hostName;
    };

    static Locations fromEnvironment();
    explicit ChromiumBrowserSessions(Locations locations = fromEnvironment());

    bool isRunning(const QString& browser) const override;
    BrowserSessionRead read(const QString& browser) const override;
    QStringList watchedFolders() const override;

    // The browser's user-data folders that exist, in search order.
    QStringList userDataFolders(const QString& browser) const;
    // The folder's lock names a live process of this host.
    bool isLocked(const QString& folder) const;
    // The profiles last active in the folder, else "Default". "Local State" is read only as a
    // regular file of at most `maximumLocalStateSize` bytes.
    static QStringList profiles(const QString& folder);
    // The distinct profile names of a "Local State" document, in its order.
    static QStringList profileNames(const QByteArray& localState);
    static constexpr qint64 maximumLocalStateSize = 4 * 1024 * 1024;
    // The profile's newest "Sessions/Session_<n>", else its "Current Session"; none without either.
    static std::optional<QString> sessionFile(const QString& profileFolder);
    // Titles come from web pages: longer ones are cut.
    static constexpr qsizetype maximumTitleLength = 1024;

private:
    // Gives the tabs whose session left their title empty the one the profile's History keeps
    // for their address, and cuts every title to `maximumTitleLength`.
    static void addTitles(const QString& profileFolder, QList<BrowserSessionWindow>& windows);
    static QString boundedTitle(const QString& title);

    Locations locations;
};
