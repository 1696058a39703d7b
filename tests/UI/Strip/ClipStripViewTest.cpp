/*
 * Runs the clip strip's QML in a shown window over a store of its own and checks it from outside.
 * Each test fills the history, opens the window, then changes the store and reads what the strip
 * shows: the card frames it publishes, the list's contentX, and pixels of a grabbed picture. The
 * store is the shared one while a StripWindow lives, so two of them must not overlap.
 */
#include "Store/StoreHarness.h"

#include "Models/UuidText.h"
#include "Store/ClipPreviewProvider.h"
#include "Support/TestRegistry.h"
#include "UI/Strip/ClipImageProvider.h"
#include "UI/Strip/ClipStripModel.h"
#include "UI/Theme/Theme.h"

#include <QBuffer>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

void useSoftwareQuick() {
    qputenv("QT_QUICK_BACKEND", "software");
}
// Runs before main(), because Qt Quick reads the backend when it first sets up its scene graph;
// setting it later would change nothing.
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

const QString keptShots = QStringLiteral("/tmp/quillfen-shots");

// The strip in a window over a store of its own, which stands in for the shared one.
struct StripWindow {
    StoreHarness harness;
    ClipboardStore* store = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> strip;

    StripWindow() {
        harness.make();
        // Taken before the move below, which leaves harness.store without the store; the tests
        // reach it through this pointer.
        store = harness.store.get();
        ClipboardStore::setShared(std::move(harness.store));
        ClipPreviewProvider::clearCaches();
    }
    // The QML items go first, while the shared store they read is still set. Members are destroyed
    // only after this body, so leaving strip to them would reverse that order.
    ~StripWindow() {
        strip.reset();
        ClipboardStore::setShared(nullptr);
    }

    // Returns false when the QML fails to load or the window is not exposed in time. The import
    // path and image provider must be in place before create(), which resolves imports and starts
    // loading images.
    bool open(const QSize& size) {
        engine.addImportPath(QStringLiteral("qrc:/"));
        ClipImageProvider::install(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quillfen/UI/Strip/ClipStripView.qml")));
        strip.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!strip) {
            qWarning() << component.errorString();
            return false;
        }
        window.resize(size);
        window.setColor(Theme::shared().window());
        strip->setParentItem(window.contentItem());
        // A window does not resize items placed in its contentItem, so the strip gets its size by
        // hand.
        strip->setSize(QSizeF(size));
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QQuickItem* list() const { return strip->property("listView").value<QQuickItem*>(); }
    QVariantMap frames() const { return strip->property("cardFrames").toMap(); }
    // A clip that has no published frame gives a null rectangle.
    QRectF frame(const ClipItem& clip) const { return frames().value(UuidText::format(clip.id)).toRectF(); }
};

// Encodes a plain 120 × 80 picture as PNG in memory and puts it into the store, so the clip refers
// to an image that can really be loaded.
ClipItem sampleImage(ClipboardStore& store) {
    QImage image(120, 80, QImage::Format_ARGB32);
    image.fill(QColor(0x33, 0x66, 0xCC));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ClipItem clip = imageClip(store.storeImageData(png).value_or(QString()), QStringLiteral("blue"), 799999990);
    clip.sourceAppName = QStringLiteral("Screenshot Tool");
    return clip;
}

} // namespace

class ClipStripViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawsCardsAndFollowsTheSelection() {
        StripWindow strip;
        QList<ClipItem> clips = textClips(4, 800000000, QStringLiteral("Sample text "));
        clips.insert(1, sampleImage(*strip.store));
        strip.store->setHistory(clips);
        QVERIFY(strip.open(QSize(640, 248)));
        QQuickItem* list = strip.list();
        QVERIFY(list);
        // The list fills and lays out its cards through the event loop, so these checks poll
        // instead of comparing once.
        QTRY_COMPARE(list->property("count").toInt(), 5);
        QTRY_VERIFY(strip.frames().size() >= 2);
        // Later positions are compared with this measured start, not with an assumed 0.
        const double startX = list->property("contentX").toDouble();
        // The row starts after its left padding, cards 232 wide and 12 apart.
        QCOMPARE(strip.frame(clips.at(0)), QRectF(20, 16, 232, 208));
        // 20 + 232 + 12 = 264.
        QCOMPARE(strip.frame(clips.at(1)).x(), 264.0);

        QTest::qWait(200);
        const QImage shot = strip.window.grabWindow();
        QVERIFY(!shot.isNull());
        QDir().mkpath(keptShots);
        QVERIFY(shot.save(keptShots + QStringLiteral("/strip.png")));
        // A card's surface differs from the band behind it.
        QVERIFY(shot.pixelColor(100, 200) != shot.pixelColor(5, 5));

        // Cut at the right edge: the strip glides until the card is wholly in view.
        strip.store->setSelectedID(clips.at(2).id);
        // At the start the third card runs from 508 to 740, 100 past the window's width of 640.
        QTRY_VERIFY(strip.frame(clips.at(2)).right() <= 640 && strip.frame(clips.at(2)).left() >= 0);
        const double followedX = list->property("contentX").toDouble();
        QVERIFY(followedX > startX);

        // A card already in view does not move the strip.
        strip.store->setSelectedID(clips.at(1).id);
        // A glide would need time to show, so an immediate comparison would pass even if one had
        // been started.
        QTest::qWait(250);
        QCOMPARE(list->property("contentX").toDouble(), followedX);

        // The last clip shows the row's end, right padding included.
        strip.store->setSelectedID(clips.at(4).id);
        // 640 less the padding of 20 leaves the last card's right edge at 620.
        QTRY_COMPARE(strip.frame(clips.at(4)).right(), 620.0);

        // Presenting the bar again jumps back to the first card at once.
        strip.store->prepareForBarPresentation();
        // Compared without polling: the jump has to be complete when the call returns, with no
        // glide.
        QCOMPARE(list->property("contentX").toDouble(), startX);
        QCOMPARE(strip.frame(clips.at(0)).x(), 20.0);
    }

    void showsTheEmptyStateWhenNothingGetsThrough() {
        StripWindow strip;
        strip.store->setHistory(textClips(2, 800000000));
        QVERIFY(strip.open(QSize(640, 248)));
        auto* model = strip.strip->property("stripModel").value<ClipStripModel*>();
        QVERIFY(model);
        QVERIFY(!model->emptyStateVisible());

        strip.store->setSearchText(QStringLiteral("no such words"));

        // The model has to answer as soon as the search text is set, while the list and its frames
        // may follow later.
        QVERIFY(model->emptyStateVisible());
        QTRY_COMPARE(strip.list()->property("count").toInt(), 0);
        QTRY_VERIFY(strip.frames().isEmpty());
        QTest::qWait(300);
        const QImage shot = strip.window.grabWindow();
        QVERIFY(shot.save(keptShots + QStringLiteral("/strip-empty.png")));
        // The sentence is drawn in the middle of the band, nothing at its left end.
        const QColor background = shot.pixelColor(5, 5);
        bool drawnInMiddle = false;
        // Scans a box around the window's centre, (320, 124), and leaves both loops at the first
        // pixel that differs from the background.
        for (int x = 220; x < 420 && !drawnInMiddle; ++x) {
            for (int y = 100; y < 170 && !drawnInMiddle; ++y) {
                drawnInMiddle = shot.pixelColor(x, y) != background;
            }
        }
        QVERIFY(drawnInMiddle);
    }
};

QUILLFEN_TEST(ClipStripViewTest)
#include "ClipStripViewTest.moc"
