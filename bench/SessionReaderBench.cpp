#include "BenchWindows.h"
#include "BrowserLinks/BrowserLinkPanelModel.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Platform/PlatformServices.h"
#include "Platform/SnssWriter.h"
#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Platform/X11/SnssSessionReader.h"
#include "UI/BrowserLinks/BrowserLinkWindowController.h"
#include "UI/Windows/QmlEngineSetup.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>

// Reading a browser's session file that holds a long run of one kind of record, as a forged file
// may: every tab in a window of its own, many tabs in one window, a history pruned one entry at a
// time, tabs opened and closed again. Each must stay well within a fifth of a second at 100,000.

namespace {

enum Shape { windowPerTab, tabsInOneWindow, prunes, closedTabs };

QByteArray sessionFile(Shape shape, int count) {
    SnssWriter w;
    switch (shape) {
    case windowPerTab:
        for (int n = 0; n < count; ++n) {
            w.tabWindow(n, n).navigation(n, 0, "https://a.example/", {});
        }
        break;
    case tabsInOneWindow:
        for (int n = 0; n < count; ++n) {
            w.tabWindow(1, n).tabIndex(n, count - n).navigation(n, 0, "https://a.example/", {});
        }
        break;
    case prunes:
        w.tabWindow(1, 1);
        for (int n = 0; n < count; ++n) {
            w.navigation(1, n, "https://a.example/", {});
        }
        for (int n = 0; n < count; ++n) {
            w.pruned(1, 1, 1);
        }
        break;
    case closedTabs:
        for (int n = 0; n < count; ++n) {
            w.tabWindow(n % 16, n).navigation(n, 0, "https://a.example/", {}).tabClosed(n);
        }
        break;
    }
    return w.data;
}

void BM_SessionRead(benchmark::State& state) {
    const QByteArray data = sessionFile(Shape(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SnssSessionReader::parse(data));
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(BM_SessionRead)
    ->ArgNames({"shape", "records"})
    ->ArgsProduct({{windowPerTab, tabsInOneWindow, prunes, closedTabs}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);

// Using what was read: the Browser section over one browser's N open pages. Showing them (the read
// answered until the strip has drawn), a step of the arrow key, and select all then copy must each
// grow no faster than N: a tenfold session may take no more than about ten times as long.

namespace {

QList<BrowserPage> openPages(int count) {
    QList<BrowserPage> pages;
    pages.reserve(count);
    for (int n = 0; n < count; ++n) {
        pages.append({QStringLiteral("chrome:1:%1").arg(n + 1), LinkBrowser::chrome, QStringLiteral("Page %1").arg(n),
                      QStringLiteral("https://a.example/%1").arg(n)});
    }
    return pages;
}

BrowserShelfModel::Reader readerOf(const QList<BrowserPage>& pages) {
    return [pages](LinkBrowser browser) {
        BrowserPageResult result;
        result.browser = browser;
        if (browser == LinkBrowser::chrome) {
            result.tabs = pages;
        } else {
            result.errorCode = -600;
        }
        return result;
    };
}

void waitUntilRead(BrowserShelfModel& shelf) {
    while (shelf.isLoading()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
}

// The strip in a window of its own, as the bar shows it.
struct ShownStrip {
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> strip;

    explicit ShownStrip(BrowserShelfModel& shelf) {
        window = std::make_unique<QQuickWindow>();
        window->resize(1200, 300);
        QQmlComponent component(&QmlEngineSetup::shared(),
                                QUrl(QStringLiteral("qrc:/Quillfen/UI/Strip/BrowserPagesStrip.qml")));
        strip.reset(component.createWithInitialProperties(
            {{QStringLiteral("shelf"), QVariant::fromValue(&shelf)}, {QStringLiteral("visible"), false}}));
        if (auto* item = qobject_cast<QQuickItem*>(strip.get())) {
            item->setParentItem(window->contentItem());
            item->setSize(window->size());
        }
        window->show();
        BenchWindows::waitForFrame(window.get());
    }
};

void BM_BrowserPagesShown(benchmark::State& state) {
    BrowserShelfModel shelf(readerOf(openPages(int(state.range(0)))));
    ShownStrip shown(shelf);
    auto* strip = qobject_cast<QQuickItem*>(shown.strip.get());
    if (!strip) {
        state.SkipWithError("the strip did not load");
        return;
    }
    for (auto _ : state) {
        // Coming into view reads the browsers; leaving it ends the shelf.
        strip->setVisible(true);
        waitUntilRead(shelf);
        BenchWindows::waitForFrame(shown.window.get());
        state.PauseTiming();
        strip->setVisible(false);
        BenchWindows::waitForFrame(shown.window.get());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BrowserPagesStep(benchmark::State& state) {
    BrowserShelfModel shelf(readerOf(openPages(int(state.range(0)))));
    ShownStrip shown(shelf);
    shelf.refresh();
    waitUntilRead(shelf);
    const QList<BrowserPage> pages = shelf.pages();
    qsizetype row = 0;
    for (auto _ : state) {
        row = (row + 1) % pages.size();
        shelf.select(pages.at(row).id, false);
        QCoreApplication::processEvents();
    }
}

void BM_BrowserPagesSelectAllAndCopy(benchmark::State& state) {
    BrowserShelfModel shelf(readerOf(openPages(int(state.range(0)))));
    shelf.refresh();
    waitUntilRead(shelf);
    for (auto _ : state) {
        shelf.selectAll();
        benchmark::DoNotOptimize(shelf.text(shelf.selectedPages()));
        shelf.selectFirst();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The Browser Links panel over the same pages: from the shortcut to the frame that shows every
// page read, and from a key typed into its search to the frame that shows the pages it leaves,
// per key of "page 12" (the worst key a counter). Both grow no faster than N, as in the bar.

std::unique_ptr<BrowserLinkWindowController> panelOver(const QList<BrowserPage>& pages) {
    Platform::setServices(Platform::makeOfflineServices());
    BrowserLinkPanelModel::Hooks hooks;
    hooks.reader = readerOf(pages);
    hooks.advancePasteGeneration = [] {};
    return std::make_unique<BrowserLinkWindowController>(std::move(hooks));
}

// Shows the panel and waits until every browser has answered and the window has drawn what they
// brought; the seconds that took, negative when it did not show them.
double showPanel(BrowserLinkWindowController& controller) {
    QElapsedTimer timer;
    timer.start();
    controller.show(std::nullopt);
    while (controller.model().isReading() && timer.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    QQuickWindow* window = controller.window() ? controller.window()->window() : nullptr;
    if (!window || controller.model().isReading() || BenchWindows::secondsToFrame(window, [] {}) < 0) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_BrowserLinksOpen(benchmark::State& state) {
    const auto controller = panelOver(openPages(int(state.range(0))));
    // The first showing builds the window; this row is about the showings after it.
    const double first = showPanel(*controller);
    controller->cancel();
    for (auto _ : state) {
        const double seconds = showPanel(*controller);
        if (first < 0 || seconds < 0) {
            state.SkipWithError("the panel did not show its pages");
            return;
        }
        state.SetIterationTime(seconds);
        controller->cancel();
        QCoreApplication::processEvents();
    }
    state.counters["first_open_ms"] = first * 1000;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BrowserLinksTypeCharacter(benchmark::State& state) {
    const auto controller = panelOver(openPages(int(state.range(0))));
    if (showPanel(*controller) < 0) {
        state.SkipWithError("the panel did not show its pages");
        return;
    }
    QQuickWindow* window = controller->window()->window();
    BrowserLinkPanelModel& panel = controller->model();
    const QString query = QStringLiteral("page 12");
    double worst = 0;
    for (auto _ : state) {
        double total = 0;
        for (qsizetype length = 1; length <= query.size(); ++length) {
            const double seconds =
                BenchWindows::secondsToFrame(window, [&] { panel.setSearchText(query.first(length)); });
            if (seconds < 0) {
                state.SkipWithError("no frame");
                return;
            }
            total += seconds;
            worst = std::max(worst, seconds);
        }
        state.SetIterationTime(total / double(query.size()));
        BenchWindows::secondsToFrame(window, [&] { panel.setSearchText(QString()); });
    }
    state.counters["worst_key_ms"] = worst * 1000;
    controller->cancel();
}

// A "Local State" naming N profiles, every one of them different.
void BM_LocalStateProfiles(benchmark::State& state) {
    QJsonArray names;
    for (int n = 0; n < state.range(0); ++n) {
        names.append(QStringLiteral("Profile %1").arg(n));
    }
    const QByteArray localState =
        QJsonDocument(
            QJsonObject{{QStringLiteral("profile"), QJsonObject{{QStringLiteral("last_active_profiles"), names}}}})
            .toJson();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ChromiumBrowserSessions::profileNames(localState));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * localState.size());
}

} // namespace

BENCHMARK(BM_BrowserPagesShown)->ArgName("pages")->Arg(13100)->Arg(131000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserPagesStep)->ArgName("pages")->Arg(13100)->Arg(131000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrowserPagesSelectAllAndCopy)->ArgName("pages")->Arg(13100)->Arg(131000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserLinksOpen)
    ->ArgName("pages")
    ->Arg(6500)
    ->Arg(65000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_BrowserLinksTypeCharacter)
    ->ArgName("pages")
    ->Arg(6500)
    ->Arg(65000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_LocalStateProfiles)->ArgName("profiles")->Arg(35000)->Arg(350000)->Unit(benchmark::kMillisecond);
