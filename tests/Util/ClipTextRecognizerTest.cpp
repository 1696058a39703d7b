/*
 * Drives ClipTextRecognizer through a scripted engine, and in the last test through real Tesseract
 * on image files made on the spot. A scripted test sets lines or a failure for an image path,
 * starts a recognition, then checks both the finished task and the calls the engine recorded.
 * Where a recognition must be in flight, the path is put on hold first, the test waits until
 * runningCount shows the work has begun, and only then releases it or shuts down. That order keeps
 * the overlap, lifetime and shutdown tests independent of how fast the pool threads start.
 */
#include "Util/ClipTextRecognizer.h"
#include "Platform/Offline/ScriptedTextRecognitionEngine.h"
#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Support/TestRegistry.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString imagePath = QStringLiteral("/images/clip.png");

// Waiting through QCoro spins an event loop, so a result that is posted back to this thread can
// still arrive. Callers may pass a temporary recognizer: it lives until the end of the calling
// expression, which covers the whole wait.
TextRecognitionResult<QString> recognize(const ClipTextRecognizing& recognizer, const QString& path) {
    return QCoro::waitFor(recognizer.recognizeText(path));
}

// Notes the scheduling niceness of the thread that runs each call.
class NicenessRecordingEngine : public ScriptedTextRecognitionEngine {
public:
    TextRecognitionResult<QStringList> recognize(const QString& path, const QStringList& languages) override {
        // On Linux a nice value belongs to a thread, and PRIO_PROCESS accepts a thread id, so this
        // reads the worker's own value. It has to be read here, inside the call, because the pool
        // thread may serve other work afterwards.
        niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        return ScriptedTextRecognitionEngine::recognize(path, languages);
    }
    // Written on a pool thread and read by the test on the main thread, hence atomic.
    std::atomic<int> niceness = 0;
};

} // namespace

class ClipTextRecognizerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void asksForPreferredSupportedLanguages_data() {
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QStringList>("expected");
        const QString hans = QStringLiteral("zh-Hans"), hant = QStringLiteral("zh-Hant"),
                      japanese = QStringLiteral("ja-JP"), english = QStringLiteral("en-US");
        // The engine lists the four languages in exactly the reverse of the expected list, so the
        // row passes only if the order comes from the recognizer's preferences and not from the
        // engine.
        QTest::newRow("all, in the engine's order")
            << QStringList{english, japanese, hant, hans} << QStringList{hans, hant, japanese, english};
        // An unknown language is dropped and the remaining two change places: deu, en-US, zh-Hant
        // becomes zh-Hant, en-US.
        QTest::newRow("some, with others")
            << QStringList{QStringLiteral("deu"), english, hant} << QStringList{hant, english};
        // Tags have to match exactly. Neither en-GB nor plain en stands in for en-US, and plain zh
        // selects neither Chinese script, so nothing is left to ask for.
        QTest::newRow("only close relatives")
            << QStringList{QStringLiteral("en-GB"), QStringLiteral("zh"), QStringLiteral("ja"), QStringLiteral("en")}
            << QStringList{};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }

    // Recognition also runs when no preferred language is supported; the engine gets an empty list.
    void asksForPreferredSupportedLanguages() {
        QFETCH(QStringList, supported);
        QFETCH(QStringList, expected);
        auto engine = std::make_shared<ScriptedTextRecognitionEngine>(supported);
        engine->setLines(imagePath, {QStringLiteral("text")});
        const auto result = recognize(ClipTextRecognizer(engine), imagePath);
        QVERIFY(result.hasValue());
        QCOMPARE(result.value(), QStringLiteral("text"));
        // Exactly one call is expected in each row, so an empty language list neither skips the
        // engine nor leads to a second try with other languages.
        QCOMPARE(engine->callCount(), 1);
        QCOMPARE(engine->calls().first().languages, expected);
        QCOMPARE(engine->calls().first().imagePath, imagePath);
    }

    void passesTheEngineResultOn_data() {
        QTest::addColumn<bool>("scriptFailure");
        QTest::addColumn<QStringList>("lines");
        // Holds the expected text on success and the scripted error message on failure, so one
        // column serves both outcomes.
        QTest::addColumn<QString>("text");
        QTest::newRow("two lines") << false << QStringList{QStringLiteral("Hello"), QStringLiteral("World")}
                                   << QStringLiteral("Hello\nWorld");
        QTest::newRow("no lines") << false << QStringList{} << QString();
        // Lines are joined with a single newline and not trimmed: "  a ", "" and "b\t" become "  a
        // \n\nb\t", where the two newlines in a row mark the empty middle line.
        QTest::newRow("spaces and empty lines kept")
            << false << QStringList{QStringLiteral("  a "), QString(), QStringLiteral("b\t")}
            << QStringLiteral("  a \n\nb\t");
        QTest::newRow("failure") << true << QStringList{} << QStringLiteral("The image could not be read: broken");
    }

    void passesTheEngineResultOn() {
        QFETCH(bool, scriptFailure);
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        auto engine = std::make_shared<ScriptedTextRecognitionEngine>();
        if (scriptFailure) {
            engine->setFailure(imagePath, text);
        } else {
            engine->setLines(imagePath, lines);
        }
        const auto result = recognize(ClipTextRecognizer(engine), imagePath);
        QCOMPARE(result.hasValue(), !scriptFailure);
        // The conditional reads only the side that exists: the error after a scripted failure, the
        // value otherwise.
        QCOMPARE(scriptFailure ? result.error() : result.value(), text);
        if (!scriptFailure) {
            // A null QString compares equal to an empty one, so the comparison above cannot tell
            // them apart. An image without text must give an empty string that is not null, and
            // this is the check that shows it.
            QVERIFY(!result.value().isNull());
        }
    }

    // The caller gets a pending task at once; the engine runs on a lower-priority pool thread.
    void runsOffTheMainThread() {
        auto engine = std::make_shared<NicenessRecordingEngine>();
        engine->setLines(imagePath, {QStringLiteral("text")});
        // Keeps the engine busy long enough for the isReady() check that follows the start, so a
        // quick scripted answer cannot make the task look as if it had been run in place.
        engine->setDelay(200ms);
        ClipTextRecognizer recognizer(engine);
        auto task = recognizer.recognizeText(imagePath);
        QVERIFY(!task.isReady());
        const auto result = QCoro::waitFor(task);
        QVERIFY(result.hasValue());
        const auto call = engine->calls().first();
        QVERIFY(call.thread != QCoreApplication::instance()->thread());
        // Linux ignores QThread priorities under its normal scheduling policy, so this proves only
        // what was requested. The niceness check below proves that the thread really gives way.
        QCOMPARE(call.priority, QThread::LowPriority);
        // A higher nice value means a lower priority, and 0 as the id means the caller. If the
        // main thread runs at 0, the worker must have been at 1 or above.
        QVERIFY(engine->niceness > getpriority(PRIO_PROCESS, 0));
    }

    // Both paths are held, so a running count of 2 can be reached only if neither call waits for
    // the other. Releasing the later one first then shows that each task ends with its own path's
    // result, whatever the order.
    void callsOverlap() {
        auto engine = std::make_shared<ScriptedTextRecognitionEngine>();
        const QString other = QStringLiteral("/images/other.png");
        engine->setLines(imagePath, {QStringLiteral("first")});
        engine->setLines(other, {QStringLiteral("second")});
        engine->hold(imagePath);
        engine->hold(other);
        ClipTextRecognizer recognizer(engine);
        auto first = recognizer.recognizeText(imagePath);
        auto second = recognizer.recognizeText(other);
        QTRY_COMPARE(engine->runningCount(), 2);
        engine->release(other);
        QCOMPARE(QCoro::waitFor(second).value(), QStringLiteral("second"));
        QVERIFY(!first.isReady());
        engine->release(imagePath);
        QCOMPARE(QCoro::waitFor(first).value(), QStringLiteral("first"));
    }

    // The store may drop its recognizer while a recognition runs; the work keeps what it uses.
    void outlivesTheRecognizerAndItsEngineReference() {
        auto engine = std::make_shared<ScriptedTextRecognitionEngine>();
        engine->setLines(imagePath, {QStringLiteral("text")});
        engine->hold(imagePath);
        // Watches the engine without keeping it alive. The only strong reference in the test is
        // moved away below, so expiry tells exactly when the work lets go.
        std::weak_ptr<ScriptedTextRecognitionEngine> weak = engine;
        // Needed because the shared pointer is empty after the move. The raw pointer may be used
        // only while the held recognition keeps the engine alive, that is, up to the release
        // below.
        auto* scripted = engine.get();
        // The recognizer is a temporary and is destroyed at the end of this statement, while the
        // recognition has yet to finish. The work must therefore own the engine itself and must
        // not reach back into the recognizer.
        auto task = std::make_unique<ClipTextRecognizer>(std::move(engine))->recognizeText(imagePath);
        QTRY_COMPARE(scripted->runningCount(), 1);
        QVERIFY(!weak.expired());
        scripted->release(imagePath);
        const auto result = QCoro::waitFor(task);
        QVERIFY(result.hasValue());
        QCOMPARE(result.value(), QStringLiteral("text"));
        // Polls instead of checking once, because the worker may drop its reference a moment after
        // the result has been delivered.
        QTRY_VERIFY(weak.expired());
    }

    // Quitting stops running and queued recognitions, so the pool does not hold up the exit.
    void shutDownEndsRecognitionsOfEveryEngineUsed() {
        auto engine = std::make_shared<ScriptedTextRecognitionEngine>();
        auto other = std::make_shared<ScriptedTextRecognitionEngine>();
        const QString queuedPath = QStringLiteral("/images/queued.png");
        for (const auto& scripted : {engine, other}) {
            scripted->setLines(imagePath, {QStringLiteral("text")});
            scripted->setLines(queuedPath, {QStringLiteral("more")});
            // Only imagePath is held. The recognition of queuedPath would succeed if it got to
            // run, so its failure below depends on it still waiting its turn when the shutdown
            // comes.
            scripted->hold(imagePath);
        }
        auto first = ClipTextRecognizer(engine).recognizeText(imagePath);
        auto second = ClipTextRecognizer(other).recognizeText(imagePath);
        auto queued = ClipTextRecognizer(engine).recognizeText(queuedPath);
        QTRY_COMPARE(engine->runningCount() + other->runningCount(), 2);
        // A static call with no engine named, so it has to reach both engines through what earlier
        // recognitions registered. Test functions run in the order they are declared, so the
        // Tesseract test below also relies on recognition working again after a shutdown.
        ClipTextRecognizer::shutDown();
        for (auto* task : {&first, &second, &queued}) {
            // A task that the shutdown left unfinished would keep this wait from returning, so the
            // loop checks that each one ends as well as that it ends with a message.
            const auto result = QCoro::waitFor(*task);
            QVERIFY(!result.hasValue());
            QVERIFY(!result.error().isEmpty());
        }
    }

    void recognisesImageFilesWithTesseract_data() {
        QTest::addColumn<QString>("kind");
        // Text expected in each line, in order. An empty list means blank output for the blank
        // image; the two failing kinds return before the list is used.
        QTest::addColumn<QStringList>("fragments");
        QTest::newRow("two lines") << QStringLiteral("text")
                                   << QStringList{QStringLiteral("Hello Quillfen"), QStringLiteral("Second line")};
        QTest::newRow("blank") << QStringLiteral("blank") << QStringList{};
        QTest::newRow("missing") << QStringLiteral("missing") << QStringList{};
        QTest::newRow("not an image") << QStringLiteral("notImage") << QStringList{};
    }

    void recognisesImageFilesWithTesseract() {
        QFETCH(QString, kind);
        QFETCH(QStringList, fragments);
        if (!TesseractTextRecognitionEngine().supportedLanguages().contains(QStringLiteral("en-US"))) {
            QSKIP("the English Tesseract model is not installed");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.png"));
        if (kind == QLatin1String("text") || kind == QLatin1String("blank")) {
            QImage image(900, 260, QImage::Format_RGB32);
            image.fill(Qt::white);
            if (kind == QLatin1String("text")) {
                // The painter lives only in this inner block, so it has finished with the image
                // before the image is saved.
                QPainter painter(&image);
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(48);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(40, 90, QStringLiteral("Hello Quillfen"));
                // The two baselines, at 90 and 190, lie 100 pixels apart for a 48 pixel font,
                // which leaves a clear gap so that the engine sees two separate lines.
                painter.drawText(40, 190, QStringLiteral("Second line"));
            }
            QVERIFY(image.save(path, "PNG"));
        } else if (kind == QLatin1String("notImage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Plain JSON under a .png name: the failure must come from the contents, since the
            // extension promises an image. The file is closed at the end of this block, before
            // recognition starts.
            file.write("{\"history\":[]}");
        }

        const auto result = recognize(ClipTextRecognizer(std::make_shared<TesseractTextRecognitionEngine>()), path);
        if (kind == QLatin1String("missing") || kind == QLatin1String("notImage")) {
            QVERIFY(!result.hasValue());
            QVERIFY(!result.error().isEmpty());
            return;
        }
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        const QStringList lines = result.value().split(QLatin1Char('\n'));
        // Handled before the line counts are compared, because splitting an empty string gives a
        // list with one empty entry, and 1 would not match the 0 expected fragments.
        if (fragments.isEmpty()) {
            QCOMPARE(result.value(), QString());
            return;
        }
        QCOMPARE(lines.size(), fragments.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Looks for the fragment inside the line instead of asking for equality, so stray
            // marks recognized at the edges do not fail the test.
            QVERIFY2(lines.at(i).contains(fragments.at(i)), qPrintable(result.value()));
        }
    }
};

QUILLFEN_TEST(ClipTextRecognizerTest)
#include "ClipTextRecognizerTest.moc"
