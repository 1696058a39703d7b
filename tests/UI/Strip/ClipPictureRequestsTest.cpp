/*
 * Runs a whole session of the strip and the preview window over clips with and without a picture,
 * and counts the image warnings Qt prints meanwhile. The real QML views are loaded and shown, with
 * a thumbnail source that decodes normally but has no usable file icons. A message handler adds up
 * the warnings and passes each message on, and the test waits for all pictures and loaders to
 * settle before it moves to the next step. Store, environment and message handler are global, so
 * scope guards restore them even when a check ends the test early.
 */
#include "Store/StoreHarness.h"

#include "Platform/Thumbnails.h"
#include "Store/ClipPreviewProvider.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/Preview/ClipPreviewController.h"
#include "UI/Strip/ClipCardPreviewLoader.h"
#include "UI/Strip/ClipImageProvider.h"
#include "UI/Windows/SecondaryWindowController.h"
#include "Util/FileAccessPresentationState.h"

#include <QBuffer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

namespace {

// Runs during static initialisation, before main(), because Qt Quick reads the variable when it
// first picks a rendering backend. It holds for the whole program this file is linked into, and
// lets windows draw without a graphics card.
void useSoftwareQuick() {
    qputenv("QT_QUICK_BACKEND", "software");
}
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

// Decodes as the program does. File icons are those of a desktop without an icon theme: none for a
// file that is there, and for a missing one an icon whose picture file does not read.
class ThemelessThumbnails : public Thumbnails {
public:
    // An icon made from a file name is not null even when the file cannot be read; the failure
    // shows only when a pixmap is asked of it.
    explicit ThemelessThumbnails(QString unreadableIcon) : unreadable(QIcon(unreadableIcon)) {}
    std::optional<QImage> downsampled(const QString& path, int maxPixels) const override {
        return real->downsampled(path, maxPixels);
    }
    std::optional<QImage> thumbnail(const QString& path, int maxPixels) const override {
        return real->thumbnail(path, maxPixels);
    }
    bool isImageFileName(const QString& fileName) const override { return real->isImageFileName(fileName); }
    QIcon iconForFile(const QString&) const override { return {}; }
    QIcon iconForFileName(const QString&) const override { return unreadable; }

    // Public so that the test can check first that the icon behaves as this class promises.
    const QIcon unreadable;

private:
    std::shared_ptr<Thumbnails> real = Thumbnails::makeDefault();
};

int imageWarnings = 0;
// The handler that was installed before. It receives every message, counted or not, so the test
// log stays complete.
QtMessageHandler passOn = nullptr;

void countImageWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // "QML Image: …", or "QML QQuickImage: …" from an Image inside a layout.
    static const QRegularExpression imageWarning(QStringLiteral("QML (QQuick)?Image: "));
    if (message.contains(imageWarning)) {
        ++imageWarnings;
    }
    passOn(type, context, message);
}

QByteArray pngOf(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0x33, 0x66, 0xCC));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The path is kept as the text of a file URL. Nothing checks that the file exists, so the same
// helper makes clips for missing files.
ClipItem fileClip(const QString& path, double createdAt) {
    ClipItem clip;
    clip.type = ClipType::file;
    clip.fileURLs = {QUrl::fromLocalFile(path).toString()};
    clip.createdAt = TimePoint{createdAt};
    return clip;
}

// Every picture item under `root` and every card's loader has finished what it was doing.
bool settled(QQuickItem* root) {
    bool busy = false;
    findItemWhere(root, [&busy](const QQuickItem* item) {
        // QQuickImage has no public header, so it is recognised by class name and read through its
        // property. Status 2 is Image.Loading; an image in the error state counts as settled, and
        // its warning has been counted by then.
        if (item->inherits("QQuickImage") && item->property("status").toInt() == 2) {
            busy = true;
        }
        // The walk visits the items one after another, so looking at direct children is enough to
        // find a loader that belongs to a visited item.
        for (const auto* loader : item->findChildren<ClipCardPreviewLoader*>(QString(), Qt::FindDirectChildrenOnly)) {
            busy = busy || loader->loading();
        }
        return busy;
    });
    return !busy;
}

} // namespace

// A view asks for a clip's picture only when it can be made: an image that is gone, an icon the
// desktop's theme cannot draw, or a clip without a picture leave their place to the view's own symbol
// without a failed request, so a session of cards and previews prints no image warning.
class ClipPictureRequestsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aSessionAsksOnlyForPicturesThatExist() {
        StoreHarness harness;
        harness.make();
        ClipboardStore* store = harness.store.get();
        ClipboardStore::setShared(std::move(harness.store));
        const QString notAPicture = harness.dir.filePath(QStringLiteral("icon.png"));
        // Opening for writing creates an empty file, which exists but holds no picture.
        QVERIFY(QFile(notAPicture).open(QIODevice::WriteOnly));
        const auto thumbnails = std::make_shared<ThemelessThumbnails>(notAPicture);
        // The test depends on this: an icon that claims to exist and draws nothing. If it were
        // null, or drew something, the session below would prove nothing about unreadable icons.
        QVERIFY2(!thumbnails->unreadable.isNull() && thumbnails->unreadable.pixmap(QSize(40, 40)).isNull(),
                 "an icon of an unreadable file is null or draws something");
        ClipPreviewProvider::setEnvironment({thumbnails, {}, {}});
        ClipPreviewProvider::clearCaches();
        // Locals are destroyed in reverse order, so the views made further down are gone before
        // the shared store is withdrawn, and the harness goes last.
        const auto restore = qScopeGuard([] {
            ClipboardStore::setShared(nullptr);
            ClipPreviewProvider::setEnvironment({});
            ClipPreviewProvider::clearCaches();
        });

        const QString files = harness.dir.filePath(QStringLiteral("files"));
        QVERIFY(QDir().mkpath(files));
        const auto write = [&files](const QString& name, const QByteArray& bytes) {
            QFile file(QDir(files).filePath(name));
            // A short write counts as a failure too, so no clip is tested against half a file.
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(QStringLiteral("notes.txt"), "notes"));
        QVERIFY(write(QStringLiteral("photo.png"), pngOf(QSize(30, 20))));
        const ClipItem image =
            imageClip(store->storeImageData(pngOf(QSize(40, 30))).value_or(QString()), QStringLiteral("a1"), 800000000);
        ClipItem gone =
            imageClip(store->storeImageData(pngOf(QSize(12, 12))).value_or(QString()), QStringLiteral("b2"), 800000001);
        // The clip keeps its file name while the file is deleted, as when a stored image has been
        // lost.
        QVERIFY(QFile::remove(harness.imagePath(*gone.imageFileName)));
        // A colour clip carries only its hex value; the text that the helper gave it is taken
        // away.
        ClipItem colour = textClip(QString(), 800000008, ClipType::color);
        colour.text.reset();
        colour.colorHex = QStringLiteral("#5B8DEF");
        const QList<ClipItem> clips{
            image,
            gone,
            fileClip(QDir(files).filePath(QStringLiteral("notes.txt")), 800000002),
            fileClip(QDir(files).filePath(QStringLiteral("missing.txt")), 800000003),
            fileClip(QDir(files).filePath(QStringLiteral("photo.png")), 800000004),
            fileClip(QDir(files).filePath(QStringLiteral("missing.png")), 800000005),
            textClip(QStringLiteral("words"), 800000006),
            colour,
        };
        store->setHistory(clips);

        imageWarnings = 0;
        // Installed before the engine exists, so that warnings from loading the QML count as well.
        passOn = qInstallMessageHandler(countImageWarnings);
        const auto stopCounting = qScopeGuard([] { qInstallMessageHandler(passOn); });

        // The strip with every card in view.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        ClipImageProvider::install(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quillfen/UI/Strip/ClipStripView.qml")));
        std::unique_ptr<QQuickItem> strip(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(strip, qPrintable(component.errorString()));
        QQuickWindow window;
        // Wide enough for the cards of all eight clips, since a card that is never created asks
        // for no picture.
        window.resize(QSize(2040, 248));
        // This sets the visual parent only; the unique_ptr still owns the strip.
        strip->setParentItem(window.contentItem());
        strip->setSize(QSizeF(window.size()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Before the cards exist nothing is loading and settled() would be true at once. A frame
        // for each clip shows that all the cards have been laid out.
        QTRY_COMPARE(strip->property("cardFrames").toMap().size(), clips.size());
        QTRY_VERIFY(settled(window.contentItem()));

        // Renewed file access gives every picture a new address.
        FileAccessPresentationState::shared().refresh();
        QTRY_VERIFY(settled(window.contentItem()));

        // Each clip in the preview.
        ClipPreviewController preview(*store, {});
        for (const ClipItem& clip : clips) {
            preview.show(clip);
            QQuickWindow* shown = preview.window()->window();
            QVERIFY(shown);
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            // The window hands out its model as the property "preview". Its own flag is waited for
            // as well, because a picture may still be in the making before any Image item has an
            // address to load.
            const auto* model = shown->property("preview").value<QObject*>();
            QVERIFY(model);
            QTRY_VERIFY(settled(shown->contentItem()) && !model->property("imageLoading").toBool());
        }
        preview.close();
        // The views are taken down before the count is read, so warnings printed on the way out
        // are included.
        strip.reset();

        QCOMPARE(imageWarnings, 0);
    }
};

QUILLFEN_TEST(ClipPictureRequestsTest)
#include "ClipPictureRequestsTest.moc"
