/*
 * Simulates a desktop from tables of installed applications and processes. The path, name and icon
 * lookups count themselves even when they find nothing, and activate() records the request before
 * it decides the outcome. bringToFront() and terminate() update the state before they emit, so a
 * directly connected listener reads the new state.
 */
#include "Platform/Offline/ScriptedWorkspace.h"

void ScriptedWorkspace::addApplication(const QString& bundleID, Application application) {
    applications.insert(bundleID, std::move(application));
}

std::optional<QString> ScriptedWorkspace::applicationPath(const QString& bundleID) const {
    ++pathLookups;
    const auto found = applications.constFind(bundleID);
    return found == applications.constEnd() ? std::nullopt : std::optional(found->path);
}

std::optional<QString> ScriptedWorkspace::applicationName(const QString& bundleID) const {
    ++nameLookups;
    const auto found = applications.constFind(bundleID);
    // An application added without a name gives nullopt, the same as an unknown identifier.
    if (found == applications.constEnd() || found->name.isEmpty()) {
        return std::nullopt;
    }
    return found->name;
}

QIcon ScriptedWorkspace::iconForFile(const QString& path) const {
    ++iconLookups;
    // The table is keyed by identifier, so a path needs a search; if two applications share a
    // path, hash order decides which icon is returned.
    for (const Application& application : applications) {
        if (application.path == path) {
            return application.icon;
        }
    }
    return {};
}

std::optional<RunningApplication> ScriptedWorkspace::applicationOf(const PasteboardOwner& owner) const {
    // The order of the list decides: for processes 30, 20, 10 with entries for 20 and 10, the
    // entry for 20 is returned.
    for (const qint64 pid : owner.processes) {
        if (const auto found = processApplications.constFind(pid); found != processApplications.cend()) {
            return *found;
        }
    }
    return std::nullopt;
}

QList<InstalledApplication> ScriptedWorkspace::installedApplications(const QLocale&) const {
    QStringList ids = applications.keys();
    // QHash keeps its keys in no fixed order; sorting makes the list repeatable.
    ids.sort();
    QList<InstalledApplication> listed;
    for (const QString& id : std::as_const(ids)) {
        const Application application = applications.value(id);
        listed.append({id, application.name, application.path});
    }
    return listed;
}

bool ScriptedWorkspace::activate(const RunningApplication& application) {
    activations.append(application);
    if (!activationsSucceed) {
        return false;
    }
    // For a process that is not running the call still returns true, but the frontmost application
    // stays as it was.
    if (isRunning(application.pid)) {
        bringToFront(application);
    }
    return true;
}

void ScriptedWorkspace::bringToFront(const RunningApplication& application) {
    // Worked out before frontmost is overwritten. Only the pid counts, so another window of the
    // same process is stored without a signal.
    const bool changed = !frontmost || frontmost->pid != application.pid;
    frontmost = application;
    runningPids.insert(application.pid);
    if (changed) {
        Q_EMIT applicationActivated(application);
    }
}

void ScriptedWorkspace::terminate(qint64 pid) {
    // remove() returns false for a pid that was not running, so terminating it twice emits one
    // signal.
    if (!runningPids.remove(pid)) {
        return;
    }
    if (frontmost && frontmost->pid == pid) {
        frontmost.reset();
    }
    Q_EMIT applicationTerminated(pid);
}
