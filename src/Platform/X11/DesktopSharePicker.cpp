/*
 * Offers the services that fit the items in a popup menu, runs the chosen desktop tool and reports
 * one outcome. A choice leads from show() to perform(), which starts a process per command;
 * ended() collects their results and report() emits success or failure. The watch timer also leads
 * to report(), so processes still running then count as success unless a failure was recorded. The
 * list of running processes decides whose end still matters.
 */
#include "Platform/X11/DesktopSharePicker.h"

#include "Platform/FileBookmarks.h"

#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

const QString emailProgram = QStringLiteral("xdg-email");
const QString openProgram = QStringLiteral("xdg-open");
// xdg-utils: "a required tool could not be found", as when no mail program is set up.
constexpr int noToolStatus = 3;

// Accepts an item of type QUrl with a scheme; a string that merely looks like an address is
// treated as text.
std::optional<QUrl> urlOf(const QVariant& item) {
    if (item.metaType() == QMetaType::fromType<QUrl>()) {
        const QUrl url = item.toUrl();
        return url.isValid() && !url.scheme().isEmpty() ? std::optional(url) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

DesktopSharePicker::DesktopSharePicker(QVariantList items, QObject* parent)
    : SharePicker(parent), items(std::move(items)) {
    watch.setSingleShot(true);
    watch.setInterval(watchMilliseconds);
    connect(&watch, &QTimer::timeout, this, &DesktopSharePicker::report);
}

DesktopSharePicker::~DesktopSharePicker() {
    // The processes are children of the picker, and destroying a running QProcess kills it, so
    // they are detached first.
    letRunningGo();
}

QStringList DesktopSharePicker::services(const QVariantList& items, bool emailAvailable) {
    QStringList result;
    if (items.isEmpty()) {
        return result;
    }
    // One item that is not a URL withdraws the open service, since it could not be opened along
    // with the others.
    const bool allURLs =
        std::all_of(items.begin(), items.end(), [](const QVariant& item) { return urlOf(item).has_value(); });
    if (allURLs) {
        result.append(QString::fromLatin1(openService));
    }
    if (emailAvailable && !emailArguments(items).isEmpty()) {
        result.append(QString::fromLatin1(emailService));
    }
    return result;
}

// A file and two texts give --attach with the path, then a single --body with the texts on
// separate lines. Items of other types and empty texts are passed over; an empty result means
// there is nothing to mail.
QStringList DesktopSharePicker::emailArguments(const QVariantList& items) {
    QStringList arguments;
    QStringList body;
    for (const QVariant& item : items) {
        if (const std::optional<QUrl> url = urlOf(item)) {
            if (const std::optional<QString> path = FileBookmarks::localPath(*url)) {
                arguments << QStringLiteral("--attach") << *path;
            } else {
                body.append(url->toString(QUrl::FullyEncoded));
            }
        } else if (item.metaType() == QMetaType::fromType<QString>() && !item.toString().isEmpty()) {
            body.append(item.toString());
        }
    }
    if (!body.isEmpty()) {
        arguments << QStringLiteral("--body") << body.join(QLatin1Char('\n'));
    }
    return arguments;
}

void DesktopSharePicker::show(QWindow* window, const QRect& anchor) {
    if (!window) {
        // Emitted on the next turn of the event loop, so the caller gets the signal after show()
        // has returned.
        QTimer::singleShot(0, this, [this] { Q_EMIT dismissed(); });
        return;
    }
    const bool emailAvailable = !QStandardPaths::findExecutable(emailProgram).isEmpty();
    const QStringList offered = services(items, emailAvailable);
    menu = std::make_unique<QMenu>();
    if (offered.isEmpty()) {
        // The picker still opens: a share that shows nothing at all reads as a broken command.
        menu->addAction(title(QString::fromLatin1(noService)))->setEnabled(false);
    }
    for (const QString& service : offered) {
        menu->addAction(title(service), this, [this, service] {
            chosen = true;
            Q_EMIT didChoose(service);
            // The outcome follows the choice, never inside the menu's own signal.
            QTimer::singleShot(0, this, [this, service] { perform(service); });
        });
    }
    // The menu hides before it reports the chosen action: a dismissal is known only afterwards.
    connect(menu.get(), &QMenu::aboutToHide, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (!chosen) {
                Q_EMIT dismissed();
            }
        });
    });
    // popup() returns at once, so the menu is held as a member to outlive this call.
    menu->popup(window->mapToGlobal(anchor.bottomLeft()));
}

QList<QStringList> DesktopSharePicker::commands(const QString& service, const QVariantList& items) {
    QList<QStringList> result;
    if (service == QLatin1String(openService)) {
        for (const QVariant& item : items) {
            if (const std::optional<QUrl> url = urlOf(item)) {
                // A local file is passed as a plain path, anything else as a fully encoded URL.
                result.append(
                    {openProgram, FileBookmarks::localPath(*url).value_or(url->toString(QUrl::FullyEncoded))});
            }
        }
    } else if (service == QLatin1String(emailService)) {
        result.append(QStringList{emailProgram} + emailArguments(items));
    }
    return result;
}

// After a crash the exit code means nothing, so the status is looked at first. Code 0 gives no
// failure, 3 gives noApplication, and any other, such as 4, gives failed.
std::optional<SharePicker::Failure> DesktopSharePicker::failureOf(QProcess::ExitStatus status, int exitCode) {
    if (status != QProcess::NormalExit) {
        return Failure::failed;
    }
    if (exitCode == 0) {
        return std::nullopt;
    }
    return exitCode == noToolStatus ? Failure::noApplication : Failure::failed;
}

void DesktopSharePicker::perform(const QString& service) {
    performed = service;
    const QList<QStringList> toRun = commands(service, items);
    if (toRun.isEmpty()) {
        failure = Failure::notStarted;
        report();
        return;
    }
    for (const QStringList& command : toRun) {
        auto* process = new QProcess(this);
        process->setProgram(command.first());
        process->setArguments(command.mid(1));
        // Nothing to read or answer; a program the tool starts keeps running when the tool goes.
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // Both signals are needed: a process that fails to start never emits finished, while a
        // crash emits errorOccurred and then finished, and is judged there.
        connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
            ended(process, failureOf(status, exitCode));
        });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                ended(process, Failure::notStarted);
            }
        });
        running.append(process);
    }
    watch.start();
    // Started once all are listed: one that fails to start reports at once.
    for (QProcess* process : QList<QProcess*>(running)) {
        if (running.contains(process)) {
            process->start();
        }
    }
}

void DesktopSharePicker::ended(QProcess* process, std::optional<Failure> failed) {
    // A process no longer listed has been dealt with, so a second signal from it changes nothing.
    if (!running.removeOne(process)) {
        return;
    }
    // This runs inside a signal of the process itself, so it must not be deleted on the spot.
    process->deleteLater();
    if (failed && !failure) {
        failure = failed;
    }
    // Success waits for the last process, but the first failure is reported at once: if the second
    // of three fails, the third is let go and its result is not awaited.
    if (running.isEmpty() || failure) {
        report();
    }
}

void DesktopSharePicker::report() {
    // The timer, a process's end and an empty command list all lead here; the first to arrive
    // settles the outcome.
    if (reported) {
        return;
    }
    reported = true;
    watch.stop();
    letRunningGo();
    if (failure) {
        Q_EMIT didFailToShare(performed, *failure);
    } else {
        Q_EMIT didShare(performed);
    }
}

void DesktopSharePicker::letRunningGo() {
    // The list is emptied before the processes are touched, so ended() ignores whatever they still
    // signal.
    for (QProcess* process : std::exchange(running, {})) {
        if (process->state() == QProcess::NotRunning) {
            delete process;
            continue;
        }
        process->disconnect(this);
        // Without a parent the process survives the picker; the connections below make it delete
        // itself when it ends.
        process->setParent(nullptr);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    }
}
