#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A clipboard manager that takes the CLIPBOARD_MANAGER selection and never answers, as one that
// is stuck does; it only remembers whether it was asked to save.
class SilentClipboardManager {
public:
    SilentClipboardManager() : c(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          screen->root_visual, 0, nullptr);
        manager = internAtom(c, "CLIPBOARD_MANAGER");
        saveTargets = internAtom(c, "SAVE_TARGETS");
        xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    ~SilentClipboardManager() { xcb_disconnect(c); }
    SilentClipboardManager(const SilentClipboardManager&) = delete;
    SilentClipboardManager& operator=(const SilentClipboardManager&) = delete;

    bool owns() const {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, manager), nullptr);
        const bool own = reply && reply->owner == window;
        std::free(reply);
        return own;
    }

    // Whether a request to save the clipboard has arrived since it started.
    bool askedToSave() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
                asked = asked || (request->selection == manager && request->target == saveTargets);
            }
            std::free(event);
        }
        return asked;
    }

private:
    xcb_connection_t* c;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t saveTargets = XCB_ATOM_NONE;
    bool asked = false;
};

// True while the clipboard is served by a Qt program (xclip offers no SAVE_TARGETS).
bool clipboardOwnedByTheProgram() {
    return runTool(QStringLiteral("xclip"),
                   {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                    QStringLiteral("-t"), QStringLiteral("TARGETS")},
                   {}, 3000)
        .contains("SAVE_TARGETS");
}

} // namespace

// The real program quitting while it owns the clipboard, beside a clipboard manager that never
// answers: it still asks the manager to save what it copied, and its end does not wait on it.
class ClipboardAtQuitX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void quitDoesNotWaitOnASilentManager() {
        SilentClipboardManager manager;
        QVERIFY(manager.owns());
        QTemporaryDir home;
        QJsonArray history{historyClip(1, QStringLiteral("text"), QStringLiteral("pasted from the bar"))};
        QVERIFY(writeStore(home, history));

        QProcess app;
        QProcessEnvironment env = appEnvironment(home);
        // Long enough for the toolkit's own wait on the manager to run out and say so; only the
        // program's output is looked at, never the time.
        env.insert(QStringLiteral("QUILLFEN_TEARDOWN_DEADLINE_MS"), QStringLiteral("20000"));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        app.start(QStringLiteral(QUILLFEN_APP_PATH));
        QVERIFY(app.waitForStarted(5000));
        const QString conf = home.filePath(QStringLiteral("config/Quillfen/Quillfen.conf"));
        QVERIFY2(
            waitFor([&] { return QSettings(conf, QSettings::IniFormat).value(QStringLiteral("onboarded")) == true; }),
            "the program did not start");
        QVERIFY(waitUntilIdle(app.processId()));

        // Return in the bar pastes the clip: the program now owns the clipboard.
        QVERIFY2(!openBarOnceReady().isEmpty(), "the bar did not open");
        QVERIFY(pressKeys(QStringLiteral("Return")));
        QVERIFY2(waitFor(clipboardOwnedByTheProgram), "the program did not take the clipboard");

        app.terminate();
        QVERIFY(app.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QVERIFY2(manager.askedToSave(), "the manager was not asked to save the clipboard");
        QVERIFY2(!said.contains(QLatin1String("clipboard manager")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("did not finish in time")), qPrintable(said));
    }
};

QUILLFEN_TEST(ClipboardAtQuitX11Test)
#include "ClipboardAtQuitX11Test.moc"
