#include "BenchWindows.h"
#include "BrowserLinks/BrowserShelfModel.h"
#include "Platform/SnssWriter.h"
#include "Platform/X11/ChromiumBrowserSessions.h"
#include "Platform/X11/SnssSessionReader.h"
#include "UI/Windows/QmlEngineSetup.h"

#include <QCoreApplication>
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
BENCHMARK(BM_LocalStateProfiles)->ArgName("profiles")->Arg(35000)->Arg(350000)->Unit(benchmark::kMillisecond);
