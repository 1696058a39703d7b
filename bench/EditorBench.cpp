#include "BenchWindows.h"
#include "Platform/PlatformServices.h"
#include "UI/Editor/ClipEditorDocument.h"
#include "UI/Editor/TextClipEditorController.h"
#include "UI/Windows/SecondaryWindowController.h"
#include "Util/RichText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// The largest text capture keeps.
constexpr qsizetype clipBytes = 4 * 1024 * 1024;

// Lines of the given length (one line when 0) up to 4 MiB of ASCII.
QString largeText(int lineLength) {
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog while logs scroll by ");
    QString text;
    text.reserve(clipBytes);
    int column = 0;
    while (text.size() < clipBytes) {
        const QChar c = words.at(text.size() % words.size());
        if (lineLength > 0 && column == lineLength) {
            text.append(QLatin1Char('\n'));
            column = 0;
        } else {
            text.append(c);
            ++column;
        }
    }
    return text;
}

void send(QObject* target, QEvent::Type type, const QString& text) {
    QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &event);
}

// One key typed in the middle of a 4 MiB text clip in the editor window: main-thread CPU time from
// the key press to its drawn frame (waiting for the frame is not counted), and the worst key. The
// argument is the length of the text's lines.
void BM_EditorKeystroke(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    ClipItem clip;
    clip.type = ClipType::text;
    clip.text = largeText(int(state.range(0)));
    TextClipEditorController editor(clip);
    editor.window()->present();
    QQuickWindow* window = editor.window()->window();
    QQuickItem* textArea = window ? window->findChild<QQuickItem*>(QStringLiteral("editorText")) : nullptr;
    if (!textArea || !BenchWindows::waitForFrame(window)) {
        state.SkipWithError("the editor did not open");
        return;
    }
    textArea->setProperty("cursorPosition", int(clip.text->size() / 2));
    BenchWindows::waitForFrame(window);
    BenchWindows::FrameCosts costs;
    for (auto _ : state) {
        // Work queued for the event loop by the key, such as bindings, runs before the frame.
        const BenchWindows::FrameCost cost = BenchWindows::costToNextFrame(window, [textArea] {
            send(textArea, QEvent::KeyPress, QStringLiteral("a"));
            send(textArea, QEvent::KeyRelease, QStringLiteral("a"));
        });
        if (!costs.record(state, cost)) {
            return;
        }
        state.counters["key_event_ms"] = cost.changeCpuSeconds * 1000;
    }
    state.counters["worst_key_ms"] = costs.worstCpuSeconds * 1000;
    state.counters["worst_wall_ms"] = costs.worstWallMilliseconds;
    const QString typed = editor.document().saveResult().value_or(ClipCommands::TextEdit{}).text;
    state.counters["chars"] = double(typed.size());
    editor.cancel();
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A rich-text clip of the given number of paragraphs: RTF of empty paragraphs, or HTML of one-letter paragraphs
// (their end tags left out, as HTML allows, so that 150,000 stay within the capture limit).
ClipItem richClip(bool html, int paragraphs) {
    ClipItem clip;
    clip.type = ClipType::richText;
    if (html) {
        clip.text = QStringLiteral("x\n").repeated(paragraphs - 1) + u'x';
        clip.htmlData = QByteArray("<p>x").repeated(paragraphs);
    } else {
        clip.text = QString(paragraphs, u'\n');
        clip.rtfData = "{\\rtf1 " + QByteArray("\\par ").repeated(paragraphs) + "}";
    }
    return clip;
}

// Edit opened on a long rich text, up to the first frame that shows the text: the interface thread's processor time
// (the reading runs on a worker; waiting for it is not counted), its longest stall and the time on the clock. The
// first argument is 0 for RTF, 1 for HTML; the second the number of paragraphs.
void BM_EditorOpenRichText(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    const ClipItem clip = richClip(state.range(0) == 1, int(state.range(1)));
    double worstStallMs = 0;
    double wallMs = 0;
    int blocks = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Ticks of an idle event loop; the longest gap between two is the longest the interface was held.
        QTimer tick;
        QElapsedTimer sinceTick;
        double stallMs = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stallMs = std::max(stallMs, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.start();
        });
        const double start = threadSeconds();
        TextClipEditorController editor(clip);
        editor.window()->present();
        QQuickWindow* window = editor.window()->window();
        sinceTick.start();
        tick.start(1);
        if (editor.document().isLoading()) {
            QEventLoop loop;
            QObject::connect(&editor.document(), &ClipEditorDocument::loadingChanged, &loop, &QEventLoop::quit);
            QTimer::singleShot(600000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const bool loaded = !editor.document().isLoading() && window && BenchWindows::waitForFrame(window);
        tick.stop();
        state.SetIterationTime(threadSeconds() - start);
        if (!loaded) {
            state.SkipWithError("the editor did not show the text");
            return;
        }
        worstStallMs = std::max(worstStallMs, stallMs);
        wallMs = std::max(wallMs, double(clock.nsecsElapsed()) / 1e6);
        blocks = editor.document().document().blockCount();
        editor.cancel();
    }
    state.counters["worst_stall_ms"] = worstStallMs;
    state.counters["worst_wall_ms"] = wallMs;
    // As many as the paragraphs when the text opened as rich text.
    state.counters["blocks"] = blocks;
}

// Save of a rich text whose paragraphs name a thousand fonts between them: reading the editor's text and writing its
// RTF. The argument is the number of paragraphs. (More fonts than that slow Qt's own font cache as the text is laid
// out, before any of this is measured.)
void BM_EditorSaveRichText(benchmark::State& state) {
    Platform::setServices(Platform::makeOfflineServices());
    const int paragraphs = int(state.range(0));
    AttributedText text;
    for (int i = 0; i < paragraphs; ++i) {
        TextAttributes attributes;
        attributes.fontFamily = QStringLiteral("Family %1").arg(i % 1000);
        text.append(QStringLiteral("Paragraph %1 in one of many fonts\n").arg(i), attributes);
    }
    ClipEditorDocument editor;
    ClipItem clip;
    clip.type = ClipType::richText;
    clip.text = QStringLiteral("x");
    clip.rtfData = QByteArray("{\\rtf1 x}");
    editor.load(clip);
    if (editor.isLoading()) {
        QEventLoop loop;
        QObject::connect(&editor, &ClipEditorDocument::loadingChanged, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Past the capture limit's RTF, so put in directly.
    RichText::toDocument(text, editor.document());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const std::optional<ClipCommands::TextEdit> edit = editor.saveResult();
        bytes = edit && edit->richTextData ? edit->richTextData->size() : 0;
    }
    state.counters["rtf_bytes"] = double(bytes);
}

} // namespace

BENCHMARK(BM_EditorSaveRichText)->Arg(1500)->Arg(15000)->Arg(150000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorOpenRichText)
    ->ArgsProduct({{0, 1}, {1500, 15000, 150000}})
    ->ArgNames({"html", "paragraphs"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_EditorKeystroke)->Arg(80)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
