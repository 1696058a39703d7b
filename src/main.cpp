#include "Analytics/DeviceAnalytics.h"
#include "App/AppController.h"
#include "Platform/InstanceChannel.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Platform/X11/ClipboardHandover.h"
#include "Store/ClipboardStore.h"
#include "UI/Bar/BarWindowController.h"
#include "UI/Theme/ControlsStyle.h"
#include "UI/Theme/QuillfenTypography.h"
#include "UI/Windows/QmlEngineSetup.h"
#include "Util/AppIconProvider.h"
#include "Util/DataFolders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

Q_IMPORT_QML_PLUGIN(QuillfenPlugin)

namespace {

int signalPipe[2] = {-1, -1};
// Read by the quit watchdog: what the signal handler and the quit path report.
int watchPipe[2] = {-1, -1};
volatile std::sig_atomic_t historySaved = 0;
std::atomic<int> exitStatus{0};

// What the quit watchdog hears of.
constexpr char terminationAsked = 'T';
constexpr char quitStarted = 'Q';
constexpr char quitSaved = 'S';

// A running event loop takes a signal at once; one that has not started quitting by then is stuck.
constexpr std::chrono::milliseconds signalDeadline{2000};
// A save by the worker while the main thread does not answer: the disk usually takes well under this.
constexpr std::chrono::milliseconds heldSaveDeadline{3000};
// The history is what a quit must keep: its save gets long, as a slow disk may need.
constexpr std::chrono::milliseconds saveDeadline{10000};
// Once everything is saved only the toolkit's teardown is left, which takes a few hundred
// milliseconds. Kept as a safety net: Qt Quick's loader threads, the bus connection and plugins
// are waited for without a limit, and one stuck in a read would hold the program for good.
constexpr std::chrono::milliseconds teardownDeadline{1000};
// A clipboard manager saves what this program owns on the clipboard in a few milliseconds; one
// that does not answer in this time is not waited for.
constexpr std::chrono::milliseconds clipboardHandoverLimit{200};
// Start-up (the history read, the first copy taken) is over by then.
constexpr std::chrono::milliseconds warmUpDelay{1500};
// Tests on a loaded machine lengthen it, so that only a teardown that never ends meets it.
constexpr std::chrono::milliseconds longestTeardownDeadline{60000};

std::chrono::milliseconds teardownDeadlineToUse() {
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("QUILLFEN_TEARDOWN_DEADLINE_MS", &ok);
    if (!ok) {
        return teardownDeadline;
    }
    return std::clamp(std::chrono::milliseconds(asked), teardownDeadline, longestTeardownDeadline);
}

void report(char event) {
    [[maybe_unused]] const auto written = ::write(watchPipe[1], &event, 1);
}

void onTerminationSignal(int) {
    // Asked again once all is saved: nothing is left that is worth waiting for.
    if (historySaved) {
        ::_exit(exitStatus.load());
    }
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    report(terminationAsked);
}

// The next report before `deadline` (none: no limit) that is one of `wanted`, else 0.
char nextReport(std::optional<std::chrono::steady_clock::time_point> deadline, std::string_view wanted) {
    while (true) {
        int timeout = -1;
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            timeout = int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
        }
        pollfd watched{watchPipe[0], POLLIN, 0};
        const int ready = ::poll(&watched, 1, timeout);
        if (ready == 0) {
            return 0;
        }
        char event = 0;
        if (ready > 0 && ::read(watchPipe[0], &event, 1) == 1 && wanted.find(event) != std::string_view::npos) {
            return event;
        }
    }
}

void endNow(const char* why, int status) {
    std::fprintf(stderr, "quillfen: %s; ending now.\n", why);
    ::_exit(status);
}

// Ends the process when a quit stalls: a SIGTERM the event loop never takes, a save that never
// returns, or a teardown held up by a worker thread that never stops.
void watchQuit(std::chrono::milliseconds teardownLimit) {
    const auto after = [](std::chrono::milliseconds span) { return std::chrono::steady_clock::now() + span; };
    char event = nextReport(std::nullopt, {"TQS", 3});
    if (event == terminationAsked) {
        event = nextReport(after(signalDeadline), {"QS", 2});
        if (event == 0) {
            // The main thread is held: the save worker still writes what the history has in memory.
            if (!ClipboardStore::writeLatestFromWorker(heldSaveDeadline)) {
                std::fputs("quillfen: the clipboard history could not be saved.\n", stderr);
            }
            endNow("the termination signal was not taken up in time", 1);
        }
    }
    if (event == quitStarted && nextReport(after(saveDeadline), {"S", 1}) == 0) {
        endNow("saving at quit did not finish in time", 1);
    }
    nextReport(after(teardownLimit), {});
    endNow("shutdown did not finish in time", exitStatus.load());
}

// SIGTERM and SIGINT quit through the event loop, so shutdown saves like any other quit.
void installTerminationHandlers(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0 || ::pipe2(watchPipe, O_CLOEXEC) != 0) {
        return;
    }
    std::thread(watchQuit, teardownDeadlineToUse()).detach();
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(signalPipe[1], &byte, 1);
        notifier->setEnabled(false);
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// --help and --version are answered on standard output before anything starts: no display, no
// second copy, no window. Other arguments go on to the program (the options below) and to Qt; one
// the program does not know is left alone, as it always was. The exit status, or none to start.
std::optional<int> answerQuestion(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Quillfen keeps a history of what you copy and pastes it again from the Paste Bar."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show these options and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Run a demonstration with sample clips in a store of "
                                                             "its own; nothing is captured. It may run beside "
                                                             "Quillfen.")});
    parser.addOption({QStringLiteral("appearance"),
                      QStringLiteral("Use this appearance for this run only: system, light or dark."),
                      QStringLiteral("appearance")});
    // Errors (an unknown option, one of Qt's) are not this function's business.
    parser.parse(arguments);
    if (!parser.isSet(help) && !parser.isSet(version)) {
        return std::nullopt;
    }
    // Gives the usage line the name the program was started by.
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillfen"));
    const QString text =
        parser.isSet(help)
            ? parser.helpText() + QStringLiteral("\nStarted again while it runs, Quillfen opens the Paste Bar of "
                                                 "the running copy.\n")
            : QStringLiteral("Quillfen %1\n").arg(QStringLiteral(QUILLFEN_VERSION));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

// Done once after start-up, so the first opening of the Paste Bar need not: reading the fonts and the
// icon theme's generic application icon took most of a hundred milliseconds there, and reading and
// compiling the bar's view much of the rest.
void warmUpForFirstOpening() {
    QuillfenTypography::warmUp();
    AppIconProvider::generic();
    BarWindowController::prepareContent();
}

// The program needs an X11 display, or the offscreen platform asked for explicitly. Without one
// it says why and ends, instead of aborting inside the platform plugin.
bool checkDisplay() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
        return true;
    }
    if (!platform.isEmpty() && !platform.startsWith("xcb")) {
        std::fprintf(stderr,
                     "quillfen: QT_QPA_PLATFORM=%s is not supported. Quillfen runs on an X11 display (xcb), "
                     "or without one with QT_QPA_PLATFORM=offscreen.\n",
                     platform.constData());
        return false;
    }
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        if (qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty()) {
            std::fputs("quillfen: this is a Wayland session without X11 (Xwayland). Quillfen needs an X11 display: "
                       "start it in an X11 session, or with Xwayland running so that DISPLAY is set.\n",
                       stderr);
        } else {
            std::fputs("quillfen: no display. Quillfen needs an X11 display (DISPLAY is not set); "
                       "set QT_QPA_PLATFORM=offscreen to run it without one.\n",
                       stderr);
        }
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (!reachable) {
        std::fprintf(stderr, "quillfen: cannot open the X11 display %s.\n", display.constData());
    }
    return reachable;
}

// One copy per user and display: a later launch asks the running copy to reopen and ends. False
// when this process should end, with `status` as its exit status.
bool claimSingleInstance(const QStringList& arguments, int& status) {
    InstanceChannel& channel = *Platform::services().instanceChannel;
    // The demonstration runs on its own store, so it may run beside the real program.
    switch (channel.claim(AppController::isDemoLaunch(arguments) ? QStringLiteral("demo") : QString())) {
    case InstanceChannel::Claim::claimed:
        return true;
    case InstanceChannel::Claim::handedOver:
        status = 0;
        return false;
    case InstanceChannel::Claim::unanswered:
        std::fputs("quillfen: Quillfen is already running on this display but does not answer.\n", stderr);
        status = 1;
        return false;
    case InstanceChannel::Claim::unavailable:
        std::fputs("quillfen: cannot tell whether Quillfen already runs on this display; starting anyway.\n", stderr);
        return true;
    }
    return true;
}

// Everything from the display check to the toolkit's teardown; main() then ends the process.
int run(int argc, char** argv) {
    if (const auto answered = answerQuestion(argc, argv)) {
        return *answered;
    }
    if (!checkDisplay()) {
        return 1;
    }
    // Fixed limits: after the first large free glibc would raise both up to 32/64 MB, and a
    // worker's arena would keep the history's file and parse (tens of MB) for good. Buffers this
    // large are mapped on their own and unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    // The history is parsed while the toolkit starts, so the clipboard is watched sooner.
    const bool demo = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--demo") == 0; });
    ClipboardStore::readAhead(DataFolders::localBase(demo));
    // Qt Quick's raster backend repaints only what changed (a typed character, not the whole bar)
    // and brings up no OpenGL, whose driver state is most of an open bar's memory. The environment
    // may still choose another.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QApplication app(argc, argv);
    ControlsStyle::use();
    QApplication::setApplicationName(QStringLiteral("Quillfen"));
    QApplication::setOrganizationName(QStringLiteral("Quillfen"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLFEN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("top.tavrine.quillfen"));
    // An accessory: closing a window never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    installTerminationHandlers(app);

    const QStringList arguments = app.arguments();
    if (int status = 0; !claimSingleInstance(arguments, status)) {
        return status;
    }
    AppController& controller = AppController::shared();
    bool savedAtQuit = true;
    QObject::connect(&app, &QApplication::aboutToQuit, &controller, [&controller, &savedAtQuit] {
        report(quitStarted);
        controller.shutdown();
        // The last copies are lost (the disk may be full): the store's notice says so, and so does the exit status.
        if (ClipboardStore::hasShared() && ClipboardStore::shared().savesFailing()) {
            savedAtQuit = false;
        }
        if (const auto& defaults = Platform::services().userDefaults) {
            defaults->synchronize();
        }
        DeviceAnalytics::finishWrites();
        historySaved = 1;
        report(quitSaved);
    });
    QTimer::singleShot(0, &controller, [&controller, arguments] { controller.start(arguments); });
    QTimer::singleShot(warmUpDelay, &app, warmUpForFirstOpening);
    const int executed = app.exec();
    const int status = savedAtQuit ? executed : 1;
    exitStatus = status;
    // Only once the store is saved may a new launch take over.
    Platform::services().instanceChannel->release();
    ClipboardHandover::run(clipboardHandoverLimit);
    QmlEngineSetup::tearDown();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // A worker that never stops (a recognition, a read stuck on a pipe) may still be running, and
    // static destructors would free what it is using. Everything worth keeping is saved by now.
    std::fflush(nullptr);
    ::_exit(status);
}
