/*
 * Drives a picture item by giving it a size and bytes, then reads the decoded size from a
 * property, where an empty size means nothing is shown. Holding the decode pool lets a test look
 * at the item between the call and the result, or replace the bytes before a decode can run.
 * Results come in through the event loop, so they are awaited.
 */
#include "UI/Conversation/MaterialPicture.h"
#include "Platform/UnwaitedPool.h"
#include "Support/HeldPool.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QTest>

namespace {

QByteArray png(QSize size) {
    return pngBytes(0xff336699, size);
}

QSize shownSize(const QObject& picture) {
    return picture.property("pictureSize").toSize();
}

// The pool is looked up by name. It must be the one the item decodes in, or holding it would hold
// nothing back.
QThreadPool& decodePool() {
    return UnwaitedPool::named(QStringLiteral("Conversation pictures"));
}

} // namespace

// A conversation's picture is decoded off the caller's thread, fitted to the item, and a decode of
// bytes replaced meanwhile is never shown.
class MaterialPictureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesOnWorker_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSizeF>("itemSize");
        QTest::addColumn<bool>("validWhileDecoding");
        QTest::addColumn<QSize>("decodedSize");

        QTest::newRow("picture smaller than the item") << png({40, 30}) << QSizeF(200, 100) << true << QSize(40, 30);
        // The width decides: 4000 to 200 is a twentieth, which makes the height 50, well within
        // 122.
        QTest::newRow("picture larger than the item")
            << png({4000, 1000}) << QSizeF(200, 122) << true << QSize(200, 50);
        // Without an item size the longer side is limited to 2048, and 300 × 2048 / 3000 = 204.8
        // is cut to 204.
        QTest::newRow("item without a size yet") << png({3000, 300}) << QSizeF() << true << QSize(2048, 204);
        // Sixty bytes still contain the PNG header, so the picture counts as valid until the
        // worker fails on the body.
        QTest::newRow("truncated body") << png({400, 300}).left(60) << QSizeF(200, 100) << true << QSize();
        QTest::newRow("not an image") << QByteArray("plain words") << QSizeF(200, 100) << false << QSize();
    }
    void decodesOnWorker() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSizeF, itemSize);
        QFETCH(bool, validWhileDecoding);
        QFETCH(QSize, decodedSize);

        MaterialPicture picture;
        picture.setSize(itemSize);
        HeldPool pool(decodePool());
        picture.setImageData(bytes);
        // The call came back with every decode thread held: nothing was decoded on this thread.
        QVERIFY(shownSize(picture).isEmpty());
        QCOMPARE(picture.isValid(), validWhileDecoding);

        pool.release();
        if (decodedSize.isValid()) {
            QTRY_COMPARE(shownSize(picture), decodedSize);
            QVERIFY(picture.isValid());
        } else {
            QTRY_VERIFY(!picture.isValid());
            QVERIFY(shownSize(picture).isEmpty());
        }
    }

    void replacedBytesWin() {
        MaterialPicture picture;
        picture.setSize({500, 500});
        HeldPool pool(decodePool());
        picture.setImageData(png({300, 20}));
        picture.setImageData(png({20, 300}));
        pool.release();
        QTRY_COMPARE(shownSize(picture), QSize(20, 300));
        // The first decode's late result has had its turn too and was dropped.
        QTest::qWait(0);
        QCOMPARE(shownSize(picture), QSize(20, 300));
    }

    void growingItemDecodesLarger() {
        MaterialPicture picture;
        picture.setSize({100, 100});
        picture.setImageData(png({1000, 500}));
        QTRY_COMPARE(shownSize(picture), QSize(100, 50));
        // The bytes must have been kept, since the larger picture comes from them.
        picture.setSize({400, 400});
        QTRY_COMPARE(shownSize(picture), QSize(400, 200));
    }
};

QUILLFEN_TEST(MaterialPictureTest)
#include "MaterialPictureTest.moc"
