#include "TestFiles.h"
#include "TestRegistry.h"
#include "X11/TesseractTextRecognitionEngine.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentMap>

namespace {

const QStringList allPreferred = {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("ja-JP"),
                                  QStringLiteral("en-US")};

// Large black DejaVu Sans text, one line per entry, on the given background.
QString renderLines(const QString& path, const QStringList& lines, QColor background = Qt::white) {
    QImage image(900, 110 * static_cast<int>(lines.size()) + 60, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) {
        painter.drawText(40, 90 + 110 * i, lines.at(i));
    }
    painter.end();
    image.save(path, "PNG");
    return path;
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
        const QStringList twoFragments = {QStringLiteral("Hello Quillfen"), QStringLiteral("Second")};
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
