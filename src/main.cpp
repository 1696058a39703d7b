#include "AppController.h"
#include "ClipboardStore.h"
#include "DataFolders.h"
#include "InstanceChannel.h"
#include "PlatformServices.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

Q_IMPORT_QML_PLUGIN(QuillfenPlugin)

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT quit through the event loop, so shutdown saves like any other quit.
void installTerminationHandlers(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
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

} // namespace

int main(int argc, char** argv) {
    if (!checkDisplay()) {
        return 1;
    }
    // The history is parsed while the toolkit starts, so the clipboard is watched sooner.
    const bool demo = std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--demo") == 0; });
    ClipboardStore::readAhead(DataFolders::localBase(demo));
    QApplication app(argc, argv);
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
    QObject::connect(&app, &QApplication::aboutToQuit, &controller, [&controller] { controller.shutdown(); });
    QTimer::singleShot(0, &controller, [&controller, arguments] { controller.start(arguments); });
    const int status = app.exec();
    // Only once the store is saved may a new launch take over.
    Platform::services().instanceChannel->release();
    return status;
}
