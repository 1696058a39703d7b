/*
 * Asks the image provider and the card's preview loader for pictures of clips in a temporary
 * store, and checks what comes back: a picture of the right size, an error or a fallback. The
 * store is first made the shared one, because provider and loader are given no store by the tests
 * and reach it through that global. Answers arrive asynchronously, so a test runs the event loop
 * until a finished signal or a loading flag tells that the work is over. Preview caches and the
 * decoding environment are global as well and are reset, so that one test leaves nothing behind
 * for the next.
 */
#include "Store/StoreHarness.h"

#include "Models/UuidText.h"
#include "Platform/Thumbnails.h"
#include "Store/ClipPreviewProvider.h"
#include "Support/TestRegistry.h"
#include "UI/Strip/ClipCardPreviewLoader.h"
#include "UI/Strip/ClipImageProvider.h"
#include "Util/FileAccessPresentationState.h"

#include <QBuffer>
#include <QQuickTextureFactory>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

namespace {

// A store over a throw-away folder that stands in for the shared one while the test runs.
struct SharedStore {
    StoreHarness harness;
    ClipboardStore* store = nullptr;

    SharedStore() {
        harness.make();
        // The plain pointer is taken before ownership moves on; after the move harness.store must
        // not be used. The pointer stays good until the destructor replaces the shared store.
        store = harness.store.get();
        ClipboardStore::setShared(std::move(harness.store));
        // Pictures cached by an earlier test could otherwise answer a request here without any
        // decoding.
        ClipPreviewProvider::clearCaches();
    }
    // A destructor's body runs before its members go, so the shared store is withdrawn while the
    // harness and its folder still exist.
    ~SharedStore() {
        ClipboardStore::setShared(nullptr);
        ClipPreviewProvider::clearCaches();
    }

    // Encodes a plain picture as PNG in memory and stores it the way a captured image is stored.
    // The hash is built from the stored file's name, so clips with different files also differ in
    // hash. The returned copy lets a test name the clip and its file later.
    ClipItem addImage(const QSize& size) {
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels, so it is filled before it is encoded.
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString name = store->storeImageData(png).value_or(QString());
        ClipItem clip = imageClip(name, QStringLiteral("hash-") + name, 800000000);
        store->addCaptured(clip);
        return clip;
    }
};

struct Delivery {
    QImage image;
    QString error;
};

// Makes one request and blocks in the event loop for up to five seconds. The spy is connected
// after the request was made and wait() counts only signals sent while it waits, so the response
// has to finish from the event loop, not inside requestImageResponse. A timeout comes back as an
// error text, which makes a row that expects a picture fail on its size.
Delivery request(const QString& id, const QSize& size = QSize()) {
    ClipImageProvider provider;
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(5000)) {
        return {QImage(), QStringLiteral("timed out")};
    }
    // The caller owns the factory it gets. A failed request has none, which turns into a null
    // image here.
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    return {factory ? factory->image() : QImage(), response->errorString()};
}

// Decodes that wait until released, as a read from a stalled mount does.
class StalledThumbnails : public Thumbnails {
public:
    ~StalledThumbnails() override { release(); }
    // Announces on `started` that a decode has begun, then blocks. Passing the permit on after
    // taking it makes the gate a turnstile: a single release() lets through every decode that
    // waits now or comes later.
    std::optional<QImage> downsampled(const QString&, int) const override {
        started.release();
        gate.acquire();
        gate.release();
        return std::nullopt;
    }
    std::optional<QImage> thumbnail(const QString& path, int maxPixels) const override {
        return downsampled(path, maxPixels);
    }
    bool isImageFileName(const QString&) const override { return true; }
    QIcon iconForFile(const QString&) const override { return {}; }
    QIcon iconForFileName(const QString&) const override { return {}; }
    void release() const { gate.release(); }

    // Mutable, like the gate, because the decoding methods that use them are const. A test reads
    // the count to learn that a decode is really under way.
    mutable QSemaphore started;

private:
    mutable QSemaphore gate;
};

// What the provider is handed for a URL: everything after "image://clip/".
QString providerID(const QUrl& url) {
    return url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
}

} // namespace

class ClipImageProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An invalid QSize() means two things: under "requested" that no size was asked for, under
    // "delivered" that the request must fail. Pictures shrink to fit but are never enlarged: 64 x
    // 40 asked for at 32 x 32 is halved to 32 x 20, while 640 x 640 still gives 64 x 40.
    void deliversPreviewsOrFails_data() {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("delivered");
        QTest::newRow("image clip") << "image"
                                    << "preview" << QSize() << QSize(64, 40);
        QTest::newRow("asked for less") << "image"
                                        << "preview" << QSize(32, 32) << QSize(32, 20);
        QTest::newRow("asked for more") << "image"
                                        << "preview" << QSize(640, 640) << QSize(64, 40);
        QTest::newRow("clip not in the store") << "unknown"
                                               << "preview" << QSize() << QSize();
        QTest::newRow("not an identifier") << "garbage"
                                           << "preview" << QSize() << QSize();
        QTest::newRow("image file removed") << "removed"
                                            << "preview" << QSize() << QSize();
        QTest::newRow("text clip has no picture") << "text"
                                                  << "preview" << QSize() << QSize();
        QTest::newRow("unknown part") << "image"
                                      << "poster" << QSize() << QSize();
    }
    void deliversPreviewsOrFails() {
        SharedStore shared;
        const ClipItem image = shared.addImage(QSize(64, 40));
        ClipItem removed = shared.addImage(QSize(10, 10));
        // The clip stays in the store while its file goes, so this failure comes from reading the
        // picture and not from looking up the clip.
        QVERIFY(QFile::remove(shared.harness.imagePath(*removed.imageFileName)));
        const ClipItem text = textClip(QStringLiteral("words"), 800000001);
        shared.store->addCaptured(text);

        QFETCH(QString, clip);
        const QString id = clip == QStringLiteral("image")     ? UuidText::format(image.id)
                           : clip == QStringLiteral("removed") ? UuidText::format(removed.id)
                           : clip == QStringLiteral("text")    ? UuidText::format(text.id)
                           : clip == QStringLiteral("unknown") ? UuidText::format(QUuid::createUuid())
                                                               : QStringLiteral("not-a-uuid");
        QFETCH(QString, part);
        QFETCH(QSize, requested);
        // The identifier is put together by hand so that a row can pass a malformed one or an
        // unknown part.
        const Delivery delivery = request(id + QStringLiteral("?part=") + part, requested);

        QFETCH(QSize, delivered);
        // Picture and error exclude each other: a delivery has the expected size and no error
        // text, a failure has a null image and some text.
        if (delivered.isValid()) {
            QCOMPARE(delivery.image.size(), delivered);
            QVERIFY(delivery.error.isEmpty());
        } else {
            QVERIFY(delivery.image.isNull());
            QVERIFY(!delivery.error.isEmpty());
        }
    }

    // A picture that never comes must not leave its request open: the loader forgets a cancelled
    // request only once it has finished, and the program's end waits for the loader.
    void endsRequestsWhosePictureNeverComes_data() {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("cancelled by the loader") << true;
        QTest::newRow("the program ends") << false;
    }
    void endsRequestsWhosePictureNeverComes() {
        QFETCH(bool, cancelled);
        SharedStore shared;
        const ClipItem image = shared.addImage(QSize(8, 8));
        auto stalled = std::make_shared<StalledThumbnails>();
        ClipPreviewProvider::setEnvironment({stalled, {}, {}});
        ClipImageProvider provider;
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(UuidText::format(image.id) + QStringLiteral("?part=preview"), QSize()));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        // Ending the request before its decode has begun would test another case, so the test
        // waits until the decode is blocked at the gate.
        QTRY_VERIFY(stalled->started.available() > 0);

        if (cancelled) {
            response->cancel();
        } else {
            ClipImageProvider::finishAll();
        }
        // The signal may already have come during cancel() or finishAll(), and wait() would not
        // see that one, so the count is looked at first.
        const bool ended = finished.count() == 1 || finished.wait(5000);
        // A failing QVERIFY returns from the test at once. The gate is opened and the environment
        // restored before the first check, or a failure would leave a decode blocked and the
        // stalled decoder in place for later tests.
        stalled->release();
        ClipPreviewProvider::setEnvironment({});
        QVERIFY2(ended, "the request stayed open");
        QVERIFY(!response->errorString().isEmpty());
        QCOMPARE(response->textureFactory(), nullptr);
        // A picture arriving late changes nothing.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
    }

    // Qt Quick caches pictures by their URL, so a view loads a new picture only when the address
    // changes. Equal arguments must give an equal URL, while another hash or another number must
    // give a different one for the same clip.
    void previewURLsChangeWithThePicture() {
        SharedStore shared;
        const ClipItem image = shared.addImage(QSize(8, 8));
        ClipItem rehashed = image;
        rehashed.imageHash = QStringLiteral("another");

        const QUrl url = ClipImageProvider::previewURL(image, 3);
        QCOMPARE(url.scheme(), QStringLiteral("image"));
        QCOMPARE(url.host(), QStringLiteral("clip"));
        QCOMPARE(ClipImageProvider::previewURL(image, 3), url);
        QVERIFY(ClipImageProvider::previewURL(rehashed, 3) != url);
        QVERIFY(ClipImageProvider::previewURL(image, 4) != url);
        // The URL as a view hands it over reaches the picture.
        QCOMPARE(request(providerID(url)).image.size(), QSize(8, 8));
    }

    void loaderShowsImagesAndFallsBackForBrokenImageFiles() {
        SharedStore shared;
        const ClipItem image = shared.addImage(QSize(16, 16));
        ClipItem file;
        file.type = ClipType::file;
        // The folder "gone" is never created, so the clip names an image file that cannot be read.
        file.fileURLs = {QUrl::fromLocalFile(shared.harness.dir.filePath(QStringLiteral("gone/photo.png"))).toString()};
        file.createdAt = TimePoint{800000002};
        shared.store->addCaptured(file);

        ClipCardPreviewLoader loader;
        loader.setClipID(UuidText::format(image.id));
        QTRY_VERIFY(!loader.loading());
        QVERIFY(!loader.imageSource().isEmpty());
        QVERIFY(!loader.previewFailed());

        // Renewed file access empties the caches: the card loads again, under a new address.
        const QUrl before = loader.imageSource();
        FileAccessPresentationState::shared().refresh();
        QTRY_VERIFY(!loader.loading());
        QVERIFY(!loader.imageSource().isEmpty());
        QVERIFY(loader.imageSource() != before);
        // The clip's picture alone is cached after the reload.
        QCOMPARE(ClipPreviewProvider::cachedImageCount(), 1);

        loader.setClipID(UuidText::format(file.id));
        QTRY_VERIFY(!loader.loading());
        // A failed preview leaves no address behind, so the card does not keep showing the image
        // clip's picture.
        QVERIFY(loader.imageSource().isEmpty());
        QVERIFY(loader.previewFailed());
        QVERIFY(loader.fileMissing());
    }
};

// Q_OBJECT is used in a .cpp here, so moc's output is included at the end; without it the class
// would lack its meta-object when linking.
QUILLFEN_TEST(ClipImageProviderTest)
#include "ClipImageProviderTest.moc"
