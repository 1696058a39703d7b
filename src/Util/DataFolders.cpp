/*
 * Works out from the command line, the environment and the platform's data location where data
 * goes, afresh on each call and without creating anything. Demo mode picks its own local folder
 * and rules out the sync folder.
 */
#include "Util/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DataFolders {

bool isDemoMode() {
    return QCoreApplication::arguments().contains(QStringLiteral("--demo"));
}

bool isSandboxed() {
    return qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
}

QString localBase() {
    return localBase(isDemoMode());
}

QString localBase(bool demo) {
    // The generic location leaves out the application's name, so the path is the same before the
    // application object exists.
    const QString appSupport = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(appSupport).filePath(demo ? QStringLiteral("Quillfen-Demo") : QStringLiteral("Norvash"));
}

std::optional<QString> syncBase() {
    // Sample clips must never reach a folder shared with other machines.
    if (isSandboxed() || isDemoMode()) {
        return std::nullopt;
    }
    const QString folder = qEnvironmentVariable("QUILLFEN_SYNC_FOLDER");
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("Norvash"));
}

bool syncAvailable() {
    return syncBase().has_value();
}

} // namespace DataFolders
