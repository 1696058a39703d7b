#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"
#include "Support/TextSamples.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <thread>

namespace {

const QStringList allPreferred = {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("ja-JP"),
                                  QStringLiteral("en-US")};

// Large black text, one line per entry, on the given background.
QImage drawLines(const QStringList& lines, QColor background = Qt::white,
                 const QString& family = QStringLiteral("DejaVu Sans")) {
    QImage image(900, 110 * static_cast<int>(lines.size()) + 60, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(family);
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) {
        painter.drawText(40, 90 + 110 * i, lines.at(i));
    }
    painter.end();
    return image;
}

QString renderLines(const QString& path, const QStringList& lines, QColor background = Qt::white) {
    drawLines(lines, background).save(path, "PNG");
    return path;
}

// A picture without text as a camera takes it: soft patches of colour with grain over them.
QImage photoLike(QSize size) {
    QRandomGenerator random(17);
    QImage patches(size / 16, QImage::Format_RGB32);
    for (int y = 0; y < patches.height(); ++y) {
        for (int x = 0; x < patches.width(); ++x) {
            patches.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        }
    }
    QImage image = patches.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = random.bounded(61) - 30;
            line[x] = qRgb(std::clamp(qRed(line[x]) + grain, 0, 255), std::clamp(qGreen(line[x]) + grain, 0, 255),
                           std::clamp(qBlue(line[x]) + grain, 0, 255));
        }
    }
    return image;
}

QImage plain(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 210));
    return image;
}

} // namespace

class TesseractEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (!TesseractTextRecognitionEngine().supportedLanguages().contains(QStringLiteral("en-US"))) {
            QSKIP("the English Tesseract model is not installed");
        }
    }

    void recognisesLinesInReadingOrder_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QStringList>("drawn");
        QTest::addColumn<QStringList>("expected");
        const QStringList twoLines = {QStringLiteral("Hello Quillfen"), QStringLiteral("Second line")};
        // A line's words stay one line, however wide the gap between them.
        const QStringList twoFragments = {QStringLiteral("Hello Quillfen"), QStringLiteral("Second line")};
        const QStringList english = {QStringLiteral("en-US")};
        QTest::newRow("English") << english << QColor(Qt::white) << twoLines << twoFragments;
        QTest::newRow("every preferred language") << allPreferred << QColor(Qt::white) << twoLines << twoFragments;
        QTest::newRow("engine's choice") << QStringList() << QColor(Qt::white) << twoLines << twoFragments;
        QTest::newRow("transparent background") << english << QColor(Qt::transparent) << twoLines << twoFragments;
        // Tesseract ends a paragraph with an extra break; a gap must not turn into an empty line.
        QTest::newRow("two paragraphs") << english << QColor(Qt::white)
                                        << QStringList{QStringLiteral("First paragraph"), QString(), QString(),
                                                       QStringLiteral("Another paragraph")}
                                        << QStringList{QStringLiteral("First"), QStringLiteral("Another")};
    }

    void recognisesLinesInReadingOrder() {
        QFETCH(QStringList, languages);
        QFETCH(QColor, background);
        QFETCH(QStringList, drawn);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = renderLines(dir.filePath(QStringLiteral("clip.png")), drawn, background);
        TesseractTextRecognitionEngine engine;
        const auto result = engine.recognize(path, languages);
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        const QStringList lines = result.value();
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines.at(i).contains(expected.at(i)), qPrintable(lines.at(i)));
            QVERIFY(!lines.at(i).contains(QLatin1Char('\n')));
        }
    }

    // A page in each language, read with every preferred language installed as the store asks:
    // the page's script decides which models read it, and nothing of the text is lost to that. A
    // Chinese page read with the other variant's model, or with both at once, misses the bound.
    void readsPagesInEachLanguageWithWholeLines_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < TextSamples::all().size(); ++i) {
            QTest::newRow(qPrintable(TextSamples::all().at(i).name)) << i;
        }
    }

    void readsPagesInEachLanguageWithWholeLines() {
        QFETCH(int, index);
        const TextSample& sample = TextSamples::all().at(index);
        TesseractTextRecognitionEngine engine;
        const QStringList installed = engine.supportedLanguages();
        if (!installed.contains(sample.language)) {
            QSKIP("the sample's Tesseract model is not installed");
        }
        QStringList languages;
        for (const QString& code : allPreferred) {
            if (installed.contains(code)) {
                languages.append(code);
            }
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.png"));
        QVERIFY(TextSamples::render(sample).save(path));
        const auto result = engine.recognize(path, languages);
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        QCOMPARE(result.value().size(), sample.lines.size());
        const double errors = TextSamples::characterErrorRate(result.value(), sample.lines);
        QVERIFY2(errors <= 0.02, qPrintable(QString::number(errors) + QLatin1Char('\n') + result.value().join('\n')));
    }

    // At the program's end a recognition stops in the middle of the page, and nothing starts after.
    void shutDownCancelsRunningAndLaterCalls() {
        QTemporaryDir dir;
        const QString warmUp = renderLines(dir.filePath(QStringLiteral("small.png")), {QStringLiteral("Hello")});
        QImage page(2400, 6000, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        const QImage text = TextSamples::render(TextSamples::all().first(), QSize(1200, 600));
        for (int block = 0; block < 10; ++block) {
            painter.drawImage(0, block * 600, text);
            painter.drawImage(1200, block * 600, text);
        }
        painter.end();
        const QString large = dir.filePath(QStringLiteral("large.png"));
        QVERIFY(page.save(large));

        TesseractTextRecognitionEngine engine;
        const QStringList english = {QStringLiteral("en-US")};
        TextRecognitionResult<QStringList> warm;
        TextRecognitionResult<QStringList> result;
        std::atomic<bool> reading = false;
        std::thread worker([&] {
            warm = engine.recognize(warmUp, english);
            reading = true;
            result = engine.recognize(large, english);
        });
        QTRY_VERIFY(reading.load());
        // Well inside the page's reading, which takes many seconds.
        QTest::qWait(500);
        engine.shutDown();
        worker.join();
        QVERIFY2(warm.hasValue(), qPrintable(warm.error()));
        QVERIFY(!result.hasValue());
        QVERIFY(!result.error().isEmpty());
        QVERIFY(!engine.recognize(warmUp, english).hasValue());
    }

    // The models go with the thread that read with them last.
    void modelsUnloadWithTheirThread() {
        QTemporaryDir dir;
        const QString path = renderLines(dir.filePath(QStringLiteral("clip.png")), {QStringLiteral("Hello")});
        TesseractTextRecognitionEngine engine;
        TextRecognitionResult<QStringList> result;
        int during = 0;
        std::thread([&] {
            result = engine.recognize(path, allPreferred);
            during = TesseractTextRecognitionEngine::loadedInstanceCount();
        }).join();
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        QVERIFY(during > 0);
        QCOMPARE(TesseractTextRecognitionEngine::loadedInstanceCount(), 0);
    }

    // A page whose script cannot be told is read by English, then, when English is not sure, by each
    // other model on its own; one page is read at a time. So the process never holds more than the
    // script detector, English and one other model, whatever its pictures hold and however many
    // threads read them; a page English finds no line on loads no other model. A few words of Chinese
    // or Japanese are still read by their model.
    void readsPagesOfUnknownScriptWithOneModelAtATime_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("mostModels");
        QTest::addColumn<QString>("expected");
        const QImage photo = photoLike(QSize(1024, 768));
        QTest::newRow("photo") << photo << 1 << 3 << QString();
        QTest::newRow("photos on two threads at once") << photo << 2 << 3 << QString();
        QTest::newRow("one colour") << plain(QSize(800, 600)) << 1 << 2 << QString();
        QTest::newRow("few Chinese words")
            << drawLines({QStringLiteral("会议在三点开始")}, Qt::white, QStringLiteral("Noto Sans CJK SC")) << 1 << 3
            << QStringLiteral("会议在三点开始");
        QTest::newRow("few Japanese words")
            << drawLines({QStringLiteral("東京駅で待っています")}, Qt::white, QStringLiteral("Noto Sans CJK JP")) << 1
            << 3 << QStringLiteral("東京駅で待っています");
    }
    void readsPagesOfUnknownScriptWithOneModelAtATime() {
        QFETCH(QImage, picture);
        QFETCH(int, threads);
        QFETCH(int, mostModels);
        QFETCH(QString, expected);
        TesseractTextRecognitionEngine engine;
        const QStringList installed = engine.supportedLanguages();
        for (const QString& code : allPreferred) {
            if (!installed.contains(code)) {
                QSKIP("not every preferred Tesseract model is installed");
            }
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(picture.save(path));
        // The models go with the thread that read last: a thread of its own starts from none.
        std::thread([&] { engine.recognize(path, {QStringLiteral("en-US")}); }).join();
        QCOMPARE(TesseractTextRecognitionEngine::loadedModelCount(), 0);
        TesseractTextRecognitionEngine::takeMostLoadedModelCount();
        std::vector<TextRecognitionResult<QStringList>> results(static_cast<size_t>(threads));
        std::vector<std::thread> readers;
        for (auto& result : results) {
            readers.emplace_back([&] { result = engine.recognize(path, allPreferred); });
        }
        for (auto& reader : readers) {
            reader.join();
        }
        QCOMPARE(TesseractTextRecognitionEngine::takeMostLoadedModelCount(), mostModels);
        for (const auto& result : results) {
            QVERIFY2(result.hasValue(), qPrintable(result.error()));
            if (!expected.isEmpty()) {
                QVERIFY2(result.value().join(QString()).remove(QLatin1Char(' ')).contains(expected),
                         qPrintable(result.value().join(QLatin1Char('\n'))));
            }
        }
    }

    // Recognition work grows with the pixels: a picture of any size is read at no more than the pixel limit,
    // keeping its proportions, and by what its bytes are rather than by its name.
    void readsPicturesWithinThePixelLimit_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("screen-sized PNG") << QSize(3840, 2160) << QByteArray("PNG") << false;
        QTest::newRow("PNG of 5,600 × 5,600") << QSize(5600, 5600) << QByteArray("PNG") << true;
        QTest::newRow("BMP of 5,600 × 5,600 named .png") << QSize(5600, 5600) << QByteArray("BMP") << true;
        QTest::newRow("long page") << QSize(400, 40000) << QByteArray("PNG") << true;
    }
    void readsPicturesWithinThePixelLimit() {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(bool, scaled);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.png"));
        QImage picture(size, QImage::Format_Mono);
        picture.fill(1);
        QVERIFY(picture.save(path, format.constData()));
        QString error;
        const QImage read = TesseractTextRecognitionEngine::readPicture(path, &error);
        QVERIFY2(!read.isNull(), qPrintable(error));
        const qint64 pixels = qint64(read.width()) * read.height();
        QVERIFY(pixels <= TextRecognitionEngine::pixelLimit);
        if (!scaled) {
            QCOMPARE(read.size(), size);
            return;
        }
        QVERIFY(pixels > TextRecognitionEngine::pixelLimit * 99 / 100);
        QVERIFY(qAbs(double(read.width()) / read.height() - double(size.width()) / size.height()) <
                0.01 * size.width() / size.height());
    }

    void recognisesPagesLongerThanTesseractAccepts() {
        QTemporaryDir dir;
        QImage image(400, 40000, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(20, 100, QStringLiteral("Top"));
        painter.drawText(20, 39800, QStringLiteral("Bottom"));
        painter.end();
        const QString path = dir.filePath(QStringLiteral("long.png"));
        QVERIFY(image.save(path));
        const auto result = TesseractTextRecognitionEngine().recognize(path, {QStringLiteral("en-US")});
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        QCOMPARE(result.value().size(), 2);
        QVERIFY(result.value().at(0).contains(QStringLiteral("Top")));
        QVERIFY(result.value().at(1).contains(QStringLiteral("Bottom")));
    }

    void imageWithoutTextYieldsNoLines_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("white") << QSize(400, 200) << QColor(Qt::white);
        QTest::newRow("transparent") << QSize(400, 200) << QColor(Qt::transparent);
        QTest::newRow("one pixel") << QSize(1, 1) << QColor(Qt::black);
    }

    void imageWithoutTextYieldsNoLines() {
        QFETCH(QSize, size);
        QFETCH(QColor, fill);
        QTemporaryDir dir;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(fill);
        const QString path = dir.filePath(QStringLiteral("blank.png"));
        QVERIFY(image.save(path));
        const auto result = TesseractTextRecognitionEngine().recognize(path, {QStringLiteral("en-US")});
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        QCOMPARE(result.value(), QStringList());
    }

    void unreadableFilesFail_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QStringLiteral("missing.png") << QByteArray();
        QTest::newRow("text") << QStringLiteral("notes.png") << QByteArray("Hello Quillfen\n");
        QTest::newRow("empty") << QStringLiteral("empty.png") << QByteArray("");
        QTest::newRow("cut-off PNG") << QStringLiteral("cut.png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("folder") << QStringLiteral("folder") << QByteArray();
    }

    void unreadableFilesFail() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (name == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
        } else if (name != QLatin1String("missing.png")) {
            writeFile(path, content);
        }
        const auto result = TesseractTextRecognitionEngine().recognize(path, {QStringLiteral("en-US")});
        QVERIFY(!result.hasValue());
        QVERIFY(!result.error().isEmpty());
    }

    // Language codes come from the model files present; orientation data is no language.
    void supportedLanguagesFollowInstalledModels() {
        QTemporaryDir dir;
        for (const char* name :
             {"eng.traineddata", "chi_tra.traineddata", "deu.traineddata", "osd.traineddata", "readme.txt"}) {
            writeFile(dir.filePath(QString::fromLatin1(name)), "x");
        }
        TesseractTextRecognitionEngine engine(dir.path());
        QCOMPARE(engine.supportedLanguages(),
                 (QStringList{QStringLiteral("zh-Hant"), QStringLiteral("deu"), QStringLiteral("en-US")}));
        QCOMPARE(TesseractTextRecognitionEngine(dir.filePath(QStringLiteral("none"))).supportedLanguages(),
                 QStringList());
    }

    void missingOrBrokenModelsFail() {
        QTemporaryDir dir;
        const QString image = renderLines(dir.filePath(QStringLiteral("clip.png")), {QStringLiteral("Hello")});
        const QString models = dir.filePath(QStringLiteral("tessdata"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tessdata")));
        TesseractTextRecognitionEngine engine(models);
        QVERIFY(!engine.recognize(image, {}).hasValue());
        QVERIFY(!engine.recognize(image, {QStringLiteral("en-US")}).hasValue());
        writeFile(dir.filePath(QStringLiteral("tessdata/eng.traineddata")), "not a model");
        QVERIFY(!engine.recognize(image, {QStringLiteral("en-US")}).hasValue());
    }

    // Several threads at once, each with its own instance, and a thread switching languages.
    void concurrentCallsStayIndependent() {
        QTemporaryDir dir;
        const QStringList words = {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                   QStringLiteral("Delta"), QStringLiteral("Echo"),  QStringLiteral("Foxtrot")};
        QStringList paths;
        for (const QString& word : words) {
            paths.append(renderLines(dir.filePath(word + QStringLiteral(".png")), {word}));
        }
        TesseractTextRecognitionEngine engine;
        const QStringList results = QtConcurrent::blockingMapped(paths, [&engine](const QString& path) {
            const bool english = path.contains(QLatin1Char('o'));
            const auto result = engine.recognize(path, english ? QStringList{QStringLiteral("en-US")} : allPreferred);
            return result ? result.value().join(QLatin1Char('|')) : QStringLiteral("error: ") + result.error();
        });
        for (int i = 0; i < words.size(); ++i) {
            QVERIFY2(results.at(i).contains(words.at(i)), qPrintable(results.at(i)));
        }
    }
};

QUILLFEN_TEST(TesseractEngineTest)
#include "TesseractEngineTest.moc"
