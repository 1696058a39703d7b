/*
 * Measures how long a copy made by xclip takes to become a clip delivered by the monitor. Two
 * clock readings meet in one event loop: a watcher on its own X connection stamps the moment the
 * server announces a new clipboard owner, and the monitor's callback stamps the capture and ends
 * the loop. Both stamps come from the same running timer, so their difference is the latency of
 * that copy. The watcher has to be listening before the first copy, and the stamps are cleared
 * between rounds.
 */
#include "Monitor/ClipboardMonitor.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/x11/X11TestSupport.h"
#include "Settings/Model/Settings.h"
#include "Support/TestRegistry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xfixes.h>

namespace {

// Notes when the X server announces a new owner of CLIPBOARD, on a connection of its own.
class OwnerWatch {
public:
    explicit OwnerWatch(std::function<void()> onChange) : c(xcb_connect(nullptr, nullptr)) {
        // The reply belongs to the connection and must not be freed. If this constructor returns
        // early, notifier stays null, which is how isWatching() reports that there is no X server
        // or no XFixes.
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (xcb_connection_has_error(c) || !xfixes || !xfixes->present) {
            return;
        }
        eventBase = xfixes->first_event;
        // XFixes expects a client to state its version before other requests. The answer is not
        // used, but waiting for it and freeing it keeps the reply from piling up.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
        auto* clipboard = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, 9, "CLIPBOARD"), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_xfixes_select_selection_input(c, root, clipboard->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        std::free(clipboard);
        // Without the flush the subscription could stay in the local output buffer and no event
        // would arrive.
        xcb_flush(c);
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, onChange] {
            // One read of the socket can queue several events, and the notifier fires for new
            // bytes, not for events already queued, so the queue is drained here.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                // Extension events are numbered from a base the server assigns at run time. The
                // mask drops the top bit, which marks events sent by another client.
                if ((event->response_type & 0x7f) == int(eventBase) + int(XCB_XFIXES_SELECTION_NOTIFY)) {
                    onChange();
                }
                std::free(event);
            }
        });
    }
    ~OwnerWatch() {
        // The notifier watches the connection's descriptor, so it must go before the disconnect
        // closes that descriptor.
        notifier.reset();
        xcb_disconnect(c);
    }
    bool isWatching() const { return notifier != nullptr; }

private:
    xcb_connection_t* c;
    uint8_t eventBase = 0;
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace

// Time from another client's copy (the server announcing its ownership) to the clip in memory, with
// the monitor started as in the application. Runs only when QUILLFEN_BENCH is set
// (bench/capture-latency.sh); prints figures and asserts no absolute time.
class CaptureLatencyBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copyToCapture() {
        if (qEnvironmentVariableIsEmpty("QUILLFEN_BENCH")) {
            QSKIP("set QUILLFEN_BENCH=1 to measure");
        }
        // An unset, non-numeric, zero or negative count falls back to 30.
        const int copies = qEnvironmentVariableIntValue("QUILLFEN_BENCH_COPIES") > 0
                               ? qEnvironmentVariableIntValue("QUILLFEN_BENCH_COPIES")
                               : 30;
        X11Pasteboard pasteboard;
        ScriptedWorkspace workspace;
        Settings settings(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        QElapsedTimer clock;
        clock.start();
        qint64 ownedAt = -1;
        qint64 capturedAt = -1;
        QEventLoop loop;
        OwnerWatch watch([&] { ownedAt = clock.nsecsElapsed(); });
        QVERIFY(watch.isWatching());
        ClipboardMonitor::Environment environment;
        environment.pasteboard = &pasteboard;
        environment.workspace = &workspace;
        environment.settings = &settings;
        int capturedCount = 0;
        ClipboardMonitor monitor(environment, [&](const ClipItem&) {
            capturedAt = clock.nsecsElapsed();
            ++capturedCount;
            loop.quit();
        });
        monitor.start();

        QList<double> latencies;
        for (int i = 0; i < copies; ++i) {
            // The pause runs from 20 ms (i = 0) over 57 ms (i = 1) to 390 ms (i = 10), then starts
            // again at 20 ms, so the copies are not evenly spaced.
            QTest::qWait(20 + 37 * (i % 11));
            // Cleared so that a round without a capture cannot pass on the stamps of the round
            // before.
            ownedAt = capturedAt = -1;
            QProcess xclip;
            xclip.start(QStringLiteral("xclip"),
                        {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                         QStringLiteral("UTF8_STRING"), QStringLiteral("-i")});
            QVERIFY(xclip.waitForStarted(5000));
            xclip.write("bench copy " + QByteArray::number(i));
            // xclip reads its input to the end before it takes the selection, so the copy happens
            // after this close.
            xclip.closeWriteChannel();
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            // Ends the loop after 3 seconds if no capture comes; capturedAt is then still -1 and
            // the check below fails instead of hanging.
            guard.start(3000);
            loop.exec();
            xclip.waitForFinished(3000);
            QVERIFY(capturedAt >= 0 && ownedAt >= 0);
            latencies.append(double(capturedAt - ownedAt) / 1e6);
        }
        // A copy captured twice would leave its round looking fine but shows up in this total.
        QCOMPARE(capturedCount, copies);
        std::sort(latencies.begin(), latencies.end());
        double sum = 0;
        for (double v : std::as_const(latencies)) {
            sum += v;
        }
        // The percentiles are plain indexes into the sorted list: with 30 copies the median is
        // entry 15, p90 is entry 27 and the maximum is entry 29.
        qInfo("copy to clip in memory over %d copies: mean %.1f ms, median %.1f ms, p90 %.1f ms, max %.1f ms",
              int(latencies.size()), sum / latencies.size(), latencies.at(latencies.size() / 2),
              latencies.at(int(latencies.size() * 0.9)), latencies.last());
    }
};

QUILLFEN_TEST(CaptureLatencyBench)
#include "CaptureLatencyBench.moc"
