/*
 * Exercises a text recognition engine that is given a list of library paths and loads one of them
 * only when it is needed. Each test builds its own engine from candidate paths, calls it and then
 * checks the results, often with isLoaded(), to see whether a library was taken in. A directly
 * built Tesseract engine is the reference for the language list. The path of the real module comes
 * from a macro that the build must define as a string literal.
 */
#include "Platform/X11/ModuleTextRecognitionEngine.h"
#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Support/TestRegistry.h"
#include "Support/TextSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

namespace {

const QString modulePath = QStringLiteral(QUILLFEN_TEXT_RECOGNITION_MODULE_PATH);

// The count is global because a Qt message handler is a plain function pointer and its lambda
// cannot capture anything. It is atomic because messages may be logged from other threads.
std::atomic<int> unavailableWarnings = 0;

// Counts the warnings that say recognition is unavailable while it is alive.
struct UnavailableWarningCounter {
    // The count is reset before the handler goes in, so each counter starts from zero. Messages
    // are not passed on to the previous handler while the counter is alive.
    UnavailableWarningCounter() {
        unavailableWarnings = 0;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg && message.contains(QLatin1String("text recognition is unavailable"))) {
                ++unavailableWarnings;
            }
        });
    }
    ~UnavailableWarningCounter() { qInstallMessageHandler(previous); }
    QtMessageHandler previous;
};

} // namespace

class ModuleTextRecognitionEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without a module that loads, recognition is unavailable as if no language were installed:
    // every call fails cleanly, and the log says why once.
    void unavailableWithoutALoadableModule_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no file") << QStringLiteral("missing");
        QTest::newRow("not a library") << QStringLiteral("text");
        QTest::newRow("a library without the entry point") << QStringLiteral("foreign");
    }

    void unavailableWithoutALoadableModule() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("quillfen-tesseract.so"));
        // The file object closes at the end of this block, so its text is on disk before the
        // engine looks at the path. The "missing" kind creates nothing and leaves the path
        // pointing at no file.
        if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a shared object\n");
        } else if (kind == QLatin1String("foreign")) {
            // A real shared object that is not ours: the dynamic-linker library is always there.
            path = QStringLiteral("/lib64/ld-linux-x86-64.so.2");
            if (!QFile::exists(path)) {
                QSKIP("no foreign shared object at a known path");
            }
        }
        // The counter has to exist before the first engine call, because a warning logged earlier
        // would not be counted.
        const UnavailableWarningCounter counter;
        ModuleTextRecognitionEngine engine({path});
        QCOMPARE(engine.supportedLanguages(), QStringList());
        for (int i = 0; i < 2; ++i) {
            const auto result = engine.recognize(dir.filePath(QStringLiteral("clip.png")), {QStringLiteral("en-US")});
            QVERIFY(!result.hasValue());
            QVERIFY(!result.error().isEmpty());
        }
        QVERIFY(!engine.isLoaded());
        // supportedLanguages() and two recognize() calls make three failures, yet only one warning
        // may be logged.
        QCOMPARE(unavailableWarnings.load(), 1);
    }

    // Nothing loads until the first call; then the first candidate that loads serves it.
    void loadsTheModuleOnFirstUse() {
        if (!TesseractTextRecognitionEngine().supportedLanguages().contains(QStringLiteral("en-US"))) {
            QSKIP("the English Tesseract model is not installed");
        }
        QTemporaryDir dir;
        // The first candidate does not exist, so the engine has to go on to the second one.
        ModuleTextRecognitionEngine engine({dir.filePath(QStringLiteral("missing.so")), modulePath});
        QVERIFY(!engine.isLoaded());
        QCOMPARE(engine.supportedLanguages(), TesseractTextRecognitionEngine().supportedLanguages());
        QVERIFY(engine.isLoaded());

        const TextSample& sample = TextSamples::all().first();
        const QString path = dir.filePath(QStringLiteral("page.png"));
        QVERIFY(TextSamples::render(sample, QSize(1200, 260)).save(path));
        const auto result = engine.recognize(path, {sample.language});
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        const QStringList read = result.value();
        QCOMPARE_GE(read.size(), 3);
        // The sample is cut to as many lines as were read: with three lines read, only its first
        // three are compared, and lines missing at the end do not count as errors.
        QCOMPARE_LT(TextSamples::characterErrorRate(read, sample.lines.mid(0, read.size())), 0.05);
    }

    // A shutdown before the first call keeps the module unloaded; one after it cancels in the module.
    void shutDownStopsWithOrWithoutTheModule_data() {
        QTest::addColumn<bool>("usedFirst");
        QTest::newRow("before first use") << false;
        QTest::newRow("after first use") << true;
    }

    void shutDownStopsWithOrWithoutTheModule() {
        QFETCH(bool, usedFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.png"));
        QVERIFY(TextSamples::render(TextSamples::all().first(), QSize(600, 100)).save(path));
        ModuleTextRecognitionEngine engine({modulePath});
        if (usedFirst) {
            // Called only for its side effect of loading the module; the list itself is not used.
            engine.supportedLanguages();
        }
        engine.shutDown();
        // The page was really written, so a missing image cannot explain the failure.
        const auto result = engine.recognize(path, {});
        QVERIFY(!result.hasValue());
        // Shutting down does not unload a loaded module, and recognize() after a shutdown does not
        // load one.
        QCOMPARE(engine.isLoaded(), usedFirst);
    }

    // The installed program finds the module in its library folder from wherever it is installed.
    void looksBesideTheProgramThenInItsLibraryFolder() {
        const QStringList paths = ModuleTextRecognitionEngine::defaultModulePaths();
        QCOMPARE(paths.size(), 2);
        const QString program = QCoreApplication::applicationDirPath();
        QCOMPARE(paths.first(), program + QStringLiteral("/quillfen-tesseract.so"));
        QVERIFY2(paths.last().endsWith(QStringLiteral("/quillfen/quillfen-tesseract.so")), qPrintable(paths.last()));
        QVERIFY(QDir::isAbsolutePath(paths.last()));
        // The path must already be resolved, with no step up to a parent folder left in it.
        QVERIFY(!paths.last().contains(QStringLiteral("/../")));
    }
};

QUILLFEN_TEST(ModuleTextRecognitionEngineTest)
#include "ModuleTextRecognitionEngineTest.moc"
