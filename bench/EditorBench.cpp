#include "BenchWindows.h"
#include "Platform/PlatformServices.h"
#include "UI/Editor/ClipEditorDocument.h"
#include "UI/Editor/TextClipEditorController.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK(BM_EditorKeystroke)->Arg(80)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
