/*
 * Draws a line of text into a PNG, captures it as an image clip and waits until text recognition
 * has made the clip findable by search. The store is put together by hand, because its recognizer
 * must wrap the real Tesseract engine. Control then passes to the event loop until the recognized
 * text shows up on the clip.
 */
#include "Platform/X11/TesseractTextRecognitionEngine.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QTest>

namespace {

QByteArray renderedText(const QString& text) {
    QImage image(560, 90, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 60, text);
    // The painter lets go of the image here, before it is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The real engine behind the store's queue: a captured screenshot of text becomes searchable.
class ClipboardStoreTesseractTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A skip in initTestCase() skips the class's other test functions too, so a machine
        // without the model reports no failure.
        if (!TesseractTextRecognitionEngine().supportedLanguages().contains(QStringLiteral("en-US"))) {
            QSKIP("the English Tesseract model is not installed");
        }
    }

    // Recognition runs at low priority; a busy machine may keep it waiting a long time.
    void capturedImageBecomesSearchable() {
        StoreHarness h;
        h.makeSettings();
        auto recognizer = std::make_shared<ClipTextRecognizer>(std::make_shared<TesseractTextRecognitionEngine>());
        h.store = std::make_unique<ClipboardStore>(h.folder(), recognizer, true, nullptr, h.settings.get(),
                                                   [&h] { return h.now; });
        ClipboardStore& store = *h.store;
        const QByteArray png = renderedText(QStringLiteral("Quillfen invoice 42"));
        const auto name = store.storeImageData(png);
        QVERIFY(name);
        const ClipItem clip = imageClip(
            *name, QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()), 100);
        store.addCaptured(clip);
        QCOMPARE(store.ocrStatus(clip), ClipOCRStatus::processing);

        // Processes events while it waits and goes on as soon as the text is there; 180000 ms is
        // the limit, not a fixed delay.
        QTRY_VERIFY_WITH_TIMEOUT(store.item(clip.id)->ocrText.has_value(), 180000);
        QCOMPARE(store.ocrStatus(clip), ClipOCRStatus::complete);
        // The picture says "invoice 42" in lower case, so this match has to ignore case. The
        // search for "receipt" below shows that the filter does not let everything through.
        store.setSearchText(QStringLiteral("Invoice 42"));
        QCOMPARE(idsOf(store.visibleItems()), QList<QUuid>{clip.id});
        store.setSearchText(QStringLiteral("receipt"));
        QVERIFY(store.visibleItems().isEmpty());
    }
};

QUILLFEN_TEST(ClipboardStoreTesseractTest)
#include "ClipboardStoreTesseractTest.moc"
