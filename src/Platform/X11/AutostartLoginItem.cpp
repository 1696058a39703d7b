#include "Platform/X11/AutostartLoginItem.h"

#include "Platform/LocalFiles.h"
#include "Platform/X11/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool isSameFile(const QString& a, const QString& b) {
    if (a == b) {
        return true;
    }
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

AutostartLoginItem::AutostartLoginItem(QString entryPath, QString executable)
    : entryPath(std::move(entryPath)),
      executable(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable)) {}

QString AutostartLoginItem::defaultEntryPath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(configHome)) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    return configHome + QStringLiteral("/autostart/quillfen.desktop");
}

QByteArray AutostartLoginItem::entryContents(const QString& executable) {
    const QString exec = DesktopEntry::escapeValue(DesktopEntry::quoteExecArgument(executable));
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Quillfen\n"
                             "Exec=") +
           exec.toUtf8() + QByteArrayLiteral("\nTerminal=false\n");
}

LoginItem::Status AutostartLoginItem::status() const {
    const auto entry = DesktopEntry::read(entryPath);
    if (!entry) {
        return Status::NotRegistered;
    }
    // Hidden=true deletes the entry; GNOME's switch for autostart entries writes the other key.
    if (entry->isTrue(QStringLiteral("Hidden")) ||
        entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false")) {
        return Status::NotRegistered;
    }
    // An entry left by a copy of the program elsewhere is replaced on the next registration.
    const QStringList arguments = DesktopEntry::splitExec(entry->value(QStringLiteral("Exec")).value_or(QString()));
    if (arguments.isEmpty() || !isSameFile(arguments.first(), executable)) {
        return Status::NotRegistered;
    }
    return Status::Enabled;
}

std::optional<QString> AutostartLoginItem::registerItem() {
    // A folder that cannot be made shows as the open failure below.
    QDir().mkpath(QFileInfo(entryPath).absolutePath());
    // Readable by others like any desktop entry; it holds only the program's path.
    return LocalFiles::writeAtomically(entryPath, entryContents(executable), 0644);
}

std::optional<QString> AutostartLoginItem::unregisterItem() {
    QFile file(entryPath);
    if (!file.exists() || file.remove()) {
        return std::nullopt;
    }
    return file.errorString();
}
