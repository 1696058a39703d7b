/*
 * Tests the Tesseract engine on pictures drawn at run time, from the decoding of a file to the
 * recognised lines. Helpers draw text, noise and gradients, or write PNGs through libpng that Qt
 * cannot write; a test saves one into a temporary folder and hands its path to recognize() or
 * readPicture(). Results are compared with the drawn text, with a grey page made by Qt, or with
 * the engine's static counts of loaded models. Those counts and Qt's allocation limit belong to
 * the whole process, so tests that touch them bring them to a known state first or put them back.
 */
#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"
#include "Support/TextSamples.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cstdio>
#include <png.h>
#include <thread>
#include <vector>

namespace {

// The order is that of the caller's preference and is kept where a test filters the list by the
// installed models.
const QStringList allPreferred = {QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("ja-JP"),
                                  QStringLiteral("en-US")};

// Large black text, one line per entry, on the given background.
QImage drawLines(const QStringList& lines, QColor background = Qt::white,
                 const QString& family = QStringLiteral("DejaVu Sans")) {
    // Baselines lie 110 pixels apart from 90 on: two lines give a height of 280 with baselines at
    // 90 and 200, and the last one always has 80 pixels below it. An empty entry draws nothing but
    // keeps its space, which is how a caller makes a gap. The format has alpha so that a
    // transparent background survives.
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

// Returns the path it was given, so that a test can write the picture and name its file in one
// expression.
QString renderLines(const QString& path, const QStringList& lines, QColor background = Qt::white) {
    drawLines(lines, background).save(path, "PNG");
    return path;
}

// A picture without text as a camera takes it: soft patches of colour with grain over them.
QImage photoLike(QSize size) {
    // The fixed seed gives the same picture on each run, so the models it makes the engine load do
    // not vary.
    QRandomGenerator random(17);
    // One random pixel for each 16 × 16 area: 1024 × 768 starts as 64 × 48, and the smooth scaling
    // below blurs these into patches.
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
            // From -30 to 30, and the same for all three channels, so the grain changes brightness
            // rather than hue.
            const int grain = random.bounded(61) - 30;
            // Without the clamp a bright channel would wrap round, since qRgb keeps just the low
            // eight bits: 250 + 20 would become 14.
            line[x] = qRgb(std::clamp(qRed(line[x]) + grain, 0, 255), std::clamp(qGreen(line[x]) + grain, 0, 255),
                           std::clamp(qBlue(line[x]) + grain, 0, 255));
        }
    }
    return image;
}

// One even colour gives the engine nothing that looks like a line, which the case with the lowest
// model count needs.
QImage plain(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(120, 160, 210));
    return image;
}

// A picture with what a page's grey depends on: colour gradients, a half-transparent patch, text and a
// fully transparent corner.
QImage deepPicture(QSize size) {
    // Sixteen bits a channel, so that converting to the format under test is what reduces the
    // depth, and the 16-bit cases have depth to lose.
    QImage image(size, QImage::Format_RGBA64);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(200, 30, 60));
    gradient.setColorAt(0.5, QColor(40, 180, 90));
    gradient.setColorAt(1, QColor(20, 40, 230));
    // Leaves the right eighth unpainted: at 1200 pixels wide, the last 150 columns keep the
    // transparent fill. The engine has to turn these white, and colour stored under zero alpha
    // must not show through.
    painter.fillRect(QRect(QPoint(), size).adjusted(0, 0, -size.width() / 8, 0), gradient);
    painter.fillRect(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 3),
                     QColor(255, 220, 0, 120));
    QFont font(QStringLiteral("DejaVu Sans"));
    // Tiny pictures need the lower bound: at 7 × 5 the division gives 0, which is no valid pixel
    // size for a font.
    font.setPixelSize(std::max(12, size.height() / 12));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(), size), Qt::AlignCenter, QStringLiteral("Deep colours"));
    painter.end();
    return image;
}

// The page as the engine made it before it decoded PNGs itself: Qt's whole picture, scaled, transparent areas
// white, then grey.
QImage pageFromQt(const QString& path, QSize page) {
    QImage image(path);
    // A picture already at the page's size skips the scaling, so its comparison can demand equal
    // greys. Otherwise scaling comes before flattening, which lets the smoothing work on the alpha
    // channel too.
    if (image.size() != page) {
        image = image.scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Converting straight to grey would drop the alpha and keep whatever colour lies under it, so
    // the picture is first drawn over white.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// The rows of an 8-bit RGBA PNG; rows of a declared size other than the picture's are blank. Nothing with a
// destructor past libpng's jump point.
bool writePngRows(png_structp png, png_infop info, const QImage& image, const QSize& size, bool interlaced, int rows,
                  const png_byte* blank) {
    // An error inside libpng jumps back to this point and gives false. The jump skips destructors,
    // so the image and the blank row belong to the caller, which then frees the libpng structures
    // and closes the file in the ordinary way.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    // Flushes the compressor after each row. Otherwise a file with few rows could end with those
    // rows still in zlib's buffer, and the reader would meet less data than the test asked for.
    png_set_flush(png, 1);
    // By default libpng refuses a width or height above 1,000,000, also when writing. The raised
    // limit lets a header declare a width of 2,000,000.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Gives 7 for Adam7 and 1 otherwise. With interlacing, libpng wants the full rows again in
    // each pass and picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    const int count = rows < 0 ? size.height() : rows;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < count; ++y) {
            // The picture's own rows are used when the sizes match, and then the row count must
            // not exceed its height. For any other declared size its rows would be too short to
            // read from.
            png_write_row(png, size == image.size() ? image.constScanLine(y) : blank);
        }
    }
    // A shortened picture gets no closing chunk, so the file simply stops after its last row, as a
    // broken-off download would.
    if (count == size.height()) {
        png_write_end(png, info);
    }
    return true;
}

// Writes the picture as an 8-bit RGBA PNG through libpng, which Qt does not offer: interlaced, and with only the
// first `rows` rows of data (all when negative) under a header that may declare any size.
bool writePngWithLibpng(const QString& path, const QImage& picture, bool interlaced, int rows = -1,
                        QSize declared = {}) {
    // The byte order of this format is the one a PNG stores for 8-bit RGBA, so scan lines can go
    // to libpng unchanged.
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
    // A default QSize is invalid, which stands for the picture's own size.
    const QSize size = declared.isValid() ? declared : image.size();
    // One row of zeros serves for all rows of a declared size. A width of 2,000,000 takes
    // 8,000,000 bytes, while the declared height costs nothing.
    const std::vector<png_byte> blank(size_t(size.width()) * 4);
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    if (info) {
        png_init_io(png, file);
        written = writePngRows(png, info, image, size, interlaced, rows, blank.data());
    }
    // Runs after success, after a libpng error and after a failed creation alike; libpng accepts
    // null pointers here.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// Both images must hold one byte a pixel, as Grayscale8 does, and b must be at least as large as
// a, since a's size bounds the loops.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max(largest, std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]));
        }
    }
    return largest;
}

// Complements the largest difference: a slight shift of the whole page stays small at each pixel
// but shows in the mean. The images have to meet the same conditions, and a must not be empty.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]);
        }
    }
    return sum / (double(a.width()) * a.height());
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once for each row and fetches the columns by their names.
class TesseractEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A skip in this slot skips all tests of the class, so those that need nothing but English do
    // not check for its model again.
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
        // An empty list leaves the choice of models to the engine.
        QTest::newRow("engine's choice") << QStringList() << QColor(Qt::white) << twoLines << twoFragments;
        // Black text on transparency is readable only if the engine puts a light colour behind it;
        // on black it would vanish.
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
        // Checked before the loop because the loop indexes expected by the lines found. It also
        // catches an empty line between paragraphs, which the text comparison alone would not
        // name.
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            // Only a fragment has to match, so a stray mark at a line's edge does not fail a test
            // that is about the order and splitting of lines.
            QVERIFY2(lines.at(i).contains(expected.at(i)), qPrintable(lines.at(i)));
            QVERIFY(!lines.at(i).contains(QLatin1Char('\n')));
        }
    }

    // A page in each language, read with every preferred language installed as the store asks:
    // the page's script decides which models read it, and nothing of the text is lost to that. A
    // Chinese page read with the other variant's model, or with both at once, misses the bound.
    void readsPagesInEachLanguageWithWholeLines_data() {
        // The rows carry an index instead of the sample, so the sample's type need not be known to
        // Qt's meta-type system.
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
        // Keeps the preferred order but leaves out missing models, so the test also runs where
        // just some of the languages are installed.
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
        // Comes before the error rate so that split or merged lines fail as such, even when their
        // characters are right.
        QCOMPARE(result.value().size(), sample.lines.size());
        const double errors = TextSamples::characterErrorRate(result.value(), sample.lines);
        // The bound allows two errors in a hundred characters. The message holds the rate and the
        // text read, since the rate alone does not tell which model was used.
        QVERIFY2(errors <= 0.02, qPrintable(QString::number(errors) + QLatin1Char('\n') + result.value().join('\n')));
    }

    // At the program's end a recognition stops in the middle of the page, and nothing starts after.
    void shutDownCancelsRunningAndLaterCalls() {
        QTemporaryDir dir;
        const QString warmUp = renderLines(dir.filePath(QStringLiteral("small.png")), {QStringLiteral("Hello")});
        // Ten blocks of two columns put the sample on the page twenty times, on 2400 × 6000
        // pixels, so that reading it lasts far longer than the wait before the shutdown.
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
        // This flag is the one value both threads use while the worker runs. The two results are
        // written by the worker and read after join(), so they need no lock.
        std::atomic<bool> reading = false;
        std::thread worker([&] {
            // The small page comes first, on the same thread, so that loading the model is over
            // when the flag is set. Otherwise the shutdown could fall into the loading and say
            // nothing about stopping in mid-page.
            warm = engine.recognize(warmUp, english);
            reading = true;
            result = engine.recognize(large, english);
        });
        // Waits up to five seconds by default, which has to cover loading the English model and
        // reading the small page.
        QTRY_VERIFY(reading.load());
        // Well inside the page's reading, which takes many seconds.
        QTest::qWait(500);
        // Called from another thread than the one reading. If it did not stop the recognition,
        // join() would wait for the whole page and the result would hold a value.
        engine.shutDown();
        worker.join();
        QVERIFY2(warm.hasValue(), qPrintable(warm.error()));
        QVERIFY(!result.hasValue());
        QVERIFY(!result.error().isEmpty());
        // The warm-up page was read without trouble before, so a failure here comes from the
        // shutdown and not from the picture.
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
            // Has to be counted inside the thread, while its models are still loaded. The check
            // that it is above zero keeps the zero below from passing merely because nothing was
            // ever loaded.
            during = TesseractTextRecognitionEngine::loadedInstanceCount();
        }).join();
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        QVERIFY(during > 0);
        // By the time join() returns, the thread's thread-local objects are destroyed too, so no
        // waiting is needed before this count.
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
        // An exact peak, not an upper bound. Three stands for the script detector, English and one
        // other model; two means that no other model was tried after English.
        QTest::addColumn<int>("mostModels");
        QTest::addColumn<QString>("expected");
        const QImage photo = photoLike(QSize(1024, 768));
        QTest::newRow("photo") << photo << 1 << 3 << QString();
        // Two threads reading side by side, each with its own models, would push the peak above
        // three.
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
        // All four are needed, since with a model missing the engine has fewer to try and the
        // expected peak may not be reached.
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
        // The value is dropped on purpose: the peak compared further down is to cover just the
        // readers started after this call.
        TesseractTextRecognitionEngine::takeMostLoadedModelCount();
        // Sized before the threads start, because each reader writes through a reference to its
        // own element and growing the vector would move the elements away.
        std::vector<TextRecognitionResult<QStringList>> results(static_cast<size_t>(threads));
        std::vector<std::thread> readers;
        for (auto& result : results) {
            readers.emplace_back([&] { result = engine.recognize(path, allPreferred); });
        }
        for (auto& reader : readers) {
            reader.join();
        }
        // Taken after all readers have ended, so their whole work is in it.
        QCOMPARE(TesseractTextRecognitionEngine::takeMostLoadedModelCount(), mostModels);
        for (const auto& result : results) {
            QVERIFY2(result.hasValue(), qPrintable(result.error()));
            // Without an expected text it is enough that the reading succeeds: grain may look like
            // a few letters, and what is read from it does not matter here.
            if (!expected.isEmpty()) {
                // Tesseract may put spaces between Chinese or Japanese characters, so lines are
                // joined and spaces removed before the comparison.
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
        // Tells whether the size exceeds the limit. These rows hold for a limit from 8,294,400
        // pixels, the screen-sized picture, to just under 16,000,000, the long page; a limit
        // outside that range needs other rows.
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
        // One bit a pixel keeps the test itself small: 5600 × 5600 takes about 4 MB instead of the
        // 125 MB of a 32-bit picture.
        QImage picture(size, QImage::Format_Mono);
        picture.fill(1);
        // The format is passed explicitly, so the BMP case really puts BMP data under a name
        // ending in .png.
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
        // Guards the other side: a picture scaled down further than needed would lose detail that
        // small text depends on, so at least 99 percent of the limit must be used.
        QVERIFY(pixels > TextRecognitionEngine::pixelLimit * 99 / 100);
        // The ratio may be off by one percent, since width and height are rounded to whole pixels.
        // For the long page that is 0.0001 around a ratio of 0.01.
        QVERIFY(qAbs(double(read.width()) / read.height() - double(size.width()) / size.height()) <
                0.01 * size.width() / size.height());
    }

    // A PNG is decoded row by row at 8 bits a channel straight into the grey page, so a 16-bit picture is never
    // held at full size and depth: it reads with Qt's allocation limit at a third of such a picture. The grey is
    // the one Qt's decoding gave: the same for a picture of the page's size, close to it for one scaled down.
    void readsPngsRowByRowToTheGreyPage_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("interlaced");
        // The largest grey difference allowed at any pixel: 0 for up to 8 bits at the page's own
        // size, 1 where 16 bits are rounded to 8, and 6 where the picture is scaled by different
        // code than Qt's.
        QTest::addColumn<int>("largest");
        const QSize camera(4032, 3024);
        const QSize screen(1200, 800);
        QTest::newRow("16-bit RGBA, camera-sized") << QImage::Format_RGBA64 << camera << false << 6;
        QTest::newRow("16-bit RGB, camera-sized") << QImage::Format_RGBX64 << camera << false << 6;
        QTest::newRow("16-bit grey, camera-sized") << QImage::Format_Grayscale16 << camera << false << 6;
        QTest::newRow("16-bit RGBA") << QImage::Format_RGBA64 << screen << false << 1;
        QTest::newRow("16-bit RGB") << QImage::Format_RGBX64 << screen << false << 1;
        QTest::newRow("16-bit grey") << QImage::Format_Grayscale16 << screen << false << 1;
        QTest::newRow("8-bit RGBA") << QImage::Format_ARGB32 << screen << false << 0;
        QTest::newRow("8-bit RGB") << QImage::Format_RGB32 << screen << false << 0;
        QTest::newRow("8-bit grey") << QImage::Format_Grayscale8 << screen << false << 0;
        QTest::newRow("palette") << QImage::Format_Indexed8 << screen << false << 0;
        QTest::newRow("1-bit") << QImage::Format_Mono << screen << false << 0;
        QTest::newRow("8-bit RGBA, camera-sized") << QImage::Format_ARGB32 << camera << false << 6;
        QTest::newRow("interlaced") << QImage::Format_ARGB32 << screen << true << 0;
        QTest::newRow("interlaced, camera-sized") << QImage::Format_ARGB32 << camera << true << 6;
        // Smaller than Adam7's 8 × 8 pattern, so some passes contain no pixels at all, for
        // instance the second, which starts at column 4 but the third at row 4 with few columns
        // left.
        QTest::newRow("interlaced, 7 × 5") << QImage::Format_ARGB32 << QSize(7, 5) << true << 0;
    }
    void readsPngsRowByRowToTheGreyPage() {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, size);
        QFETCH(bool, interlaced);
        QFETCH(int, largest);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.png"));
        const QImage picture = deepPicture(size).convertToFormat(format);
        // The interlaced cases go through libpng, which stores them as 8-bit RGBA; the others let
        // Qt choose the PNG type that fits the format.
        QVERIFY(interlaced ? writePngWithLibpng(path, picture, true) : picture.save(path, "PNG"));

        const int allocationLimit = QImageReader::allocationLimit();
        // The limit is in megabytes: 4032 × 3024 at 8 bytes is 97,542,144 bytes, a third of that
        // is 32,514,048, and the shift gives 31. At 1200 × 800 it gives 2. At 7 × 5 it gives 0,
        // which switches Qt's check off, so that row tests the pixels and not the memory.
        QImageReader::setAllocationLimit(int(qint64(size.width()) * size.height() * 8 / 3 >> 20));
        QString error;
        const QImage read = TesseractTextRecognitionEngine::readPicture(path, &error);
        // The limit holds for the whole process. It is restored before the next check, which may
        // leave the function, and before Qt decodes the full picture for the comparison.
        QImageReader::setAllocationLimit(allocationLimit);
        QVERIFY2(!read.isNull(), qPrintable(error));
        QCOMPARE(read.format(), QImage::Format_Grayscale8);
        QVERIFY(qint64(read.width()) * read.height() <= TextRecognitionEngine::pixelLimit);
        // Pictures within the limit must not be resized at all; the exact greys demanded for them
        // depend on that.
        if (qint64(size.width()) * size.height() <= TextRecognitionEngine::pixelLimit) {
            QCOMPARE(read.size(), size);
        }
        // Built at the size the engine chose, so what follows compares greys alone.
        const QImage expected = pageFromQt(path, read.size());
        QVERIFY2(largestDifference(read, expected) <= largest,
                 qPrintable(QString::number(largestDifference(read, expected))));
        // Catches a shift of the whole page that the bound of 6 would let through: one grey level
        // at all pixels gives a mean of 1.
        QVERIFY2(meanDifference(read, expected) <= 0.5, qPrintable(QString::number(meanDifference(read, expected))));
    }

    // Hostile PNGs fail with a reason, quickly and within bounded memory: a header declaring a huge picture, data
    // that ends early, an interlaced picture too large to hold.
    void hostilePngsFail_data() {
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("interlaced");
        QTest::addColumn<int>("rows");
        // The header promises 4,000,000,000,000 bytes of pixels while the file holds two rows, so
        // memory must not be set aside by the declared size.
        QTest::newRow("a million pixels square") << QSize(1000000, 1000000) << false << 2;
        QTest::newRow("wider than libpng reads") << QSize(2000000, 4) << false << 1;
        QTest::newRow("long, data ends early") << QSize(2000, 60000) << false << 50;
        QTest::newRow("camera-sized, data ends early") << QSize(4032, 3024) << false << 1000;
        QTest::newRow("interlaced, data ends early") << QSize(4032, 3024) << true << 1000;
        // Each Adam7 pass spreads over the whole picture, so it cannot be reduced row by row as it
        // arrives. At 4 bytes a pixel this one would take 400 MB.
        QTest::newRow("interlaced, too large to hold") << QSize(10000, 10000) << true << 1;
        // A header with no picture data behind it, so decoding fails before the first row.
        QTest::newRow("no rows") << QSize(640, 480) << false << 0;
    }
    void hostilePngsFail() {
        QFETCH(QSize, declared);
        QFETCH(bool, interlaced);
        QFETCH(int, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.png"));
        // The 1 × 1 picture is a stopgap argument: its size differs from each declared one, so
        // blank rows are written and its pixels are not used.
        QVERIFY(writePngWithLibpng(path, QImage(1, 1, QImage::Format_ARGB32), interlaced, rows, declared));
        QString error;
        const QImage read = TesseractTextRecognitionEngine::readPicture(path, &error);
        QVERIFY(read.isNull());
        QVERIFY(!error.isEmpty());
        // The same file through the full call: it has to be an error and not an empty list of
        // lines, which is the answer for a readable picture without text.
        const auto result = TesseractTextRecognitionEngine().recognize(path, {QStringLiteral("en-US")});
        QVERIFY(!result.hasValue());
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
        // Tesseract takes at most 32,767 pixels a side, and this baseline lies beyond that.
        // Finding it together with the text near the top shows that the page was neither refused
        // nor cut off.
        painter.drawText(20, 39800, QStringLiteral("Bottom"));
        painter.end();
        const QString path = dir.filePath(QStringLiteral("long.png"));
        QVERIFY(image.save(path));
        const auto result = TesseractTextRecognitionEngine().recognize(path, {QStringLiteral("en-US")});
        QVERIFY2(result.hasValue(), qPrintable(result.error()));
        // Exactly two lines: reading the page in overlapping pieces must not report a line twice.
        QCOMPARE(result.value().size(), 2);
        QVERIFY(result.value().at(0).contains(QStringLiteral("Top")));
        QVERIFY(result.value().at(1).contains(QStringLiteral("Bottom")));
    }

    void imageWithoutTextYieldsNoLines_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("white") << QSize(400, 200) << QColor(Qt::white);
        QTest::newRow("transparent") << QSize(400, 200) << QColor(Qt::transparent);
        // The smallest picture there can be, for the size arithmetic before recognition.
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
        // A picture without text is a success with an empty list, so callers can tell it from a
        // file that could not be read.
        QCOMPARE(result.value(), QStringList());
    }

    void unreadableFilesFail_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QStringLiteral("missing.png") << QByteArray();
        QTest::newRow("text") << QStringLiteral("notes.png") << QByteArray("Hello Quillfen\n");
        QTest::newRow("empty") << QStringLiteral("empty.png") << QByteArray("");
        // The explicit length is needed because the data contains zero bytes, at the first of
        // which the constructor would otherwise stop. The 16 bytes are the signature and the start
        // of the header chunk, without its contents.
        QTest::newRow("cut-off PNG") << QStringLiteral("cut.png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("folder") << QStringLiteral("folder") << QByteArray();
    }

    void unreadableFilesFail() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The name decides what is set up: a directory for the folder case, nothing for the
        // missing one, and a file with the given content for the others.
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
            // One letter is enough as content, since the list is made from file names without
            // loading a model.
            writeFile(dir.filePath(QString::fromLatin1(name)), "x");
        }
        TesseractTextRecognitionEngine engine(dir.path());
        // Known names are translated, chi_tra to zh-Hant and eng to en-US, while deu has no other
        // code and stays as it is. The order is that of the sorted file names, not of the codes.
        QCOMPARE(engine.supportedLanguages(),
                 (QStringList{QStringLiteral("zh-Hant"), QStringLiteral("deu"), QStringLiteral("en-US")}));
        // A folder that does not exist gives an empty list, the same as one without models.
        QCOMPARE(TesseractTextRecognitionEngine(dir.filePath(QStringLiteral("none"))).supportedLanguages(),
                 QStringList());
    }

    void missingOrBrokenModelsFail() {
        QTemporaryDir dir;
        const QString image = renderLines(dir.filePath(QStringLiteral("clip.png")), {QStringLiteral("Hello")});
        const QString models = dir.filePath(QStringLiteral("tessdata"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tessdata")));
        TesseractTextRecognitionEngine engine(models);
        // With no language named, the engine has to choose from an empty folder; the next line
        // names one that is not there. Both must come back as failures.
        QVERIFY(!engine.recognize(image, {}).hasValue());
        QVERIFY(!engine.recognize(image, {QStringLiteral("en-US")}).hasValue());
        // The same engine is used again, now with a file of the right name, so this failure comes
        // from loading the model and not from a missing file.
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
        // The mapped results keep the order of the paths, whichever thread finishes first, so they
        // can be compared with the words by index.
        const QStringList results = QtConcurrent::blockingMapped(paths, [&engine](const QString& path) {
            // A path with an o asks for English alone, the others for all preferred languages.
            // Pool threads take several paths in turn, so one thread may have to change its models
            // between two calls.
            const bool english = path.contains(QLatin1Char('o'));
            const auto result = engine.recognize(path, english ? QStringList{QStringLiteral("en-US")} : allPreferred);
            // A failure is passed on as text and checked on the test's own thread, because QVERIFY
            // in the lambda would just return from the lambda.
            return result ? result.value().join(QLatin1Char('|')) : QStringLiteral("error: ") + result.error();
        });
        for (int i = 0; i < words.size(); ++i) {
            QVERIFY2(results.at(i).contains(words.at(i)), qPrintable(results.at(i)));
        }
    }
};

// The class is declared in a source file, so the generated meta-object code has to be included
// after it, as the next line does.
QUILLFEN_TEST(TesseractEngineTest)
#include "TesseractEngineTest.moc"
