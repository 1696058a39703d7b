#include "Platform/X11/ChromiumBrowserSessions.h"

#include "Platform/LocalFiles.h"
#include "Platform/X11/ChromiumHistoryTitles.h"
#include "Platform/X11/ProcessInfo.h"
#include "Platform/X11/SnssSessionReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSysInfo>

#include <unistd.h>

namespace {

struct Install {
    const char* browser;
    const char* folder;
    // The Flatpak application that keeps the folder under ~/.var/app/<id>/config.
    const char* flatpak;
};

constexpr Install installs[] = {
    {"chrome", "google-chrome", "com.google.Chrome"},
    {"chrome", "google-chrome-beta", "com.google.ChromeBeta"},
    {"chrome", "google-chrome-unstable", "com.google.ChromeDev"},
    {"chromium", "chromium", "org.chromium.Chromium"},
    {"edge", "microsoft-edge", "com.microsoft.Edge"},
    {"edge", "microsoft-edge-beta", "com.microsoft.EdgeBeta"},
    {"edge", "microsoft-edge-dev", "com.microsoft.EdgeDev"},
};

bool isWebAddress(const QString& url) {
    return url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive);
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

} // namespace

ChromiumBrowserSessions::Locations ChromiumBrowserSessions::fromEnvironment() {
    Locations l;
    l.home = QDir::homePath();
    l.configHome = qEnvironmentVariable("CHROME_CONFIG_HOME");
    if (l.configHome.isEmpty()) {
        l.configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    }
    if (l.configHome.isEmpty()) {
        l.configHome = l.home + QStringLiteral("/.config");
    }
    l.hostName = QSysInfo::machineHostName();
    return l;
}

ChromiumBrowserSessions::ChromiumBrowserSessions(Locations locations) : locations(std::move(locations)) {}

QStringList ChromiumBrowserSessions::userDataFolders(const QString& browser) const {
    QStringList folders;
    for (const Install& install : installs) {
        if (browser != QLatin1String(install.browser)) {
            continue;
        }
        const QString name = QString::fromLatin1(install.folder);
        const QString flatpak =
            QStringLiteral("%1/.var/app/%2/config/%3").arg(locations.home, QString::fromLatin1(install.flatpak), name);
        for (const QString& folder : {locations.configHome + QLatin1Char('/') + name, flatpak}) {
            if (QFileInfo(folder).isDir()) {
                folders.append(folder);
            }
        }
    }
    return folders;
}

bool ChromiumBrowserSessions::isLocked(const QString& folder) const {
    // The lock is a dangling symbolic link whose target reads "<host>-<pid>".
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/SingletonLock"));
    char target[256];
    const ssize_t length = ::readlink(path.constData(), target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target)) {
        return false;
    }
    const QString text = QString::fromUtf8(target, length);
    const qsizetype dash = text.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || text.left(dash) != locations.hostName) {
        return false;
    }
    bool ok = false;
    const qint64 pid = text.mid(dash + 1).toLongLong(&ok);
    return ok && ProcessInfo::isRunning(pid);
}

QStringList ChromiumBrowserSessions::profiles(const QString& folder) {
    // A pipe in the file's place must not hold the reading thread.
    const LocalFiles::ReadResult localState =
        LocalFiles::readRegularFile(folder + QStringLiteral("/Local State"), maximumLocalStateSize);
    QStringList names = localState.data ? profileNames(*localState.data) : QStringList();
    if (names.isEmpty()) {
        names.append(QStringLiteral("Default"));
    }
    return names;
}

QStringList ChromiumBrowserSessions::profileNames(const QByteArray& localState) {
    const QJsonObject profile = QJsonDocument::fromJson(localState).object().value(QLatin1String("profile")).toObject();
    QStringList names;
    QSet<QString> seen;
    for (const QJsonValue& value : profile.value(QLatin1String("last_active_profiles")).toArray()) {
        const QString name = value.toString();
        if (isPlainName(name) && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

std::optional<QString> ChromiumBrowserSessions::sessionFile(const QString& profileFolder) {
    const QDir sessions(profileFolder + QStringLiteral("/Sessions"));
    std::optional<QString> newest;
    qulonglong newestStamp = 0;
    for (const QString& name : sessions.entryList({QStringLiteral("Session_*")}, QDir::Files)) {
        bool ok = false;
        const qulonglong stamp = name.mid(8).toULongLong(&ok);
        if (ok && (!newest || stamp > newestStamp)) {
            newest = sessions.filePath(name);
            newestStamp = stamp;
        }
    }
    if (newest) {
        return newest;
    }
    const QString current = profileFolder + QStringLiteral("/Current Session");
    return QFileInfo(current).isFile() ? std::optional<QString>(current) : std::nullopt;
}

bool ChromiumBrowserSessions::isRunning(const QString& browser) const {
    const QStringList folders = userDataFolders(browser);
    return std::any_of(folders.begin(), folders.end(), [this](const QString& folder) { return isLocked(folder); });
}

BrowserSessionRead ChromiumBrowserSessions::read(const QString& browser) const {
    BrowserSessionRead result;
    for (const QString& folder : userDataFolders(browser)) {
        if (!isLocked(folder)) {
            continue;
        }
        result.running = true;
        for (const QString& profile : profiles(folder)) {
            const QString profileFolder = folder + QLatin1Char('/') + profile;
            const std::optional<QString> file = sessionFile(profileFolder);
            if (!file) {
                continue;
            }
            // Read here as a regular file only: the file may have been swapped for a pipe since it was listed.
            const LocalFiles::ReadResult session =
                LocalFiles::readRegularFile(*file, SnssSessionReader::maximumFileSize);
            if (auto windows = session.data ? SnssSessionReader::parse(*session.data) : std::nullopt) {
                addTitles(profileFolder, *windows);
                result.windows.append(*windows);
            } else {
                result.incomplete = true;
            }
        }
    }
    return result;
}

void ChromiumBrowserSessions::addTitles(const QString& profileFolder, QList<BrowserSessionWindow>& windows) {
    // Older versions keep each tab's title in the session; current ones leave a web page's empty
    // there and keep it only in the History database.
    QList<QString> untitled;
    for (const BrowserSessionWindow& window : std::as_const(windows)) {
        for (const BrowserSessionTab& tab : window.tabs) {
            if (tab.title.isEmpty() && isWebAddress(tab.url)) {
                untitled.append(tab.url);
            }
        }
    }
    const QHash<QString, QString> found = ChromiumHistoryTitles::read(profileFolder, untitled);
    for (BrowserSessionWindow& window : windows) {
        for (BrowserSessionTab& tab : window.tabs) {
            if (tab.title.isEmpty()) {
                tab.title = found.value(tab.url);
            }
            tab.title = boundedTitle(tab.title);
        }
    }
}

QString ChromiumBrowserSessions::boundedTitle(const QString& title) {
    if (title.size() <= maximumTitleLength) {
        return title;
    }
    // Never half a surrogate pair.
    qsizetype end = maximumTitleLength;
    if (title.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return title.left(end);
}

QStringList ChromiumBrowserSessions::watchedFolders() const {
    // The configuration folder tells when a browser makes its user-data folder on first start.
    QStringList folders{locations.configHome};
    for (const char* browser : {"chrome", "edge"}) {
        folders.append(userDataFolders(QString::fromLatin1(browser)));
    }
    return folders;
}
