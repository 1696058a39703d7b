/*
 * Shows a preview of a made-up file clip in a real window and reads back the texts on screen. The
 * clip's paths are generated by count, and a status hook stands in for the disk, counting its
 * calls as it answers. The test first waits for the top row, then scrolls until the last row's
 * path appears, and finally checks how many files were looked up on the way. The helpers work on
 * the item tree of the window, so what they see is what the view has built so far.
 */
#include "Store/ClipboardStore.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/Preview/ClipPreviewController.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QQuickWindow>
#include <QTest>

namespace {

// The callback returns false for each item, so the search never stops at a match and passes over
// the tree while the texts pile up in the captured list. A null window gives a null root.
QStringList shownTexts(QQuickWindow* window) {
    QStringList texts;
    findItemWhere(window ? window->contentItem() : nullptr, [&texts](const QQuickItem* item) {
        if (item->isVisible()) {
            if (const QString text = item->property("text").toString(); !text.isEmpty()) {
                texts.append(text);
            }
        }
        return false;
    });
    return texts;
}

// The scrolling area that holds the clip's body, moved to its end.
bool scrollToEnd(QQuickWindow* window) {
    // The first visible flickable whose content is taller than itself counts as the scrolling
    // area. Three short rows may fit without scrolling, and then there is none and the result is
    // false.
    QQuickItem* area = findItemWhere(window->contentItem(), [](const QQuickItem* item) {
        return item->isVisible() && item->inherits("QQuickFlickable") &&
               item->property("contentHeight").toDouble() > item->height();
    });
    if (!area) {
        return false;
    }
    // A list view estimates its content height from the rows made so far, so a position worked out
    // from that height could miss the true end. Its own method is used where it exists.
    if (area->metaObject()->indexOfMethod("positionViewAtEnd()") >= 0) {
        return QMetaObject::invokeMethod(area, "positionViewAtEnd");
    }
    area->setProperty("contentY", area->property("contentHeight").toDouble() - area->height());
    return true;
}

ClipItem fileClip(int count) {
    ClipItem clip;
    clip.type = ClipType::file;
    clip.fileURLs.reserve(count);
    for (int i = 0; i < count; ++i) {
        clip.fileURLs.append(QStringLiteral("file:///tmp/f%1").arg(i));
    }
    return clip;
}

} // namespace

// The preview of a file clip lists every file it holds, in stored order, each with its access state,
// however many there are: the list makes the rows that scroll into view and looks only their files up.
class ClipPreviewFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsEveryFile_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("3") << 3;
        QTest::newRow("101") << 101;
        QTest::newRow("100,000") << 100000;
    }
    void listsEveryFile() {
        QFETCH(int, count);
        const ClipItem clip = fileClip(count);
        const QString last = clip.fileURLs.constLast();
        int looked = 0;
        ClipPreviewController::Hooks hooks;
        // The hook captures the counter and the last path by reference. Both are declared before
        // the preview and so outlive it.
        hooks.model.fileStatus = [&](const QString& entry) {
            ++looked;
            return entry == last ? FileAccessStatus::missing : FileAccessStatus::accessible;
        };
        ClipPreviewController preview(ClipboardStore::shared(), hooks);
        preview.show(clip);
        QQuickWindow* window = preview.window()->window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY2(shownTexts(window).contains(QStringLiteral("/tmp/f0")),
                     qPrintable(shownTexts(window).join(QStringLiteral(" | "))));

        const QString lastPath = QStringLiteral("/tmp/f%1").arg(count - 1);
        // The scroll is repeated on every try, because making new rows can move the end. With a
        // count below 10 a failed scroll is accepted; with 101 files the path waited for is
        // /tmp/f100.
        QTRY_VERIFY2((scrollToEnd(window) || count < 10) && shownTexts(window).contains(lastPath),
                     qPrintable(shownTexts(window).join(QStringLiteral(" | "))));
        const QStringList texts = shownTexts(window);
        // The hook calls just the last file missing, so this message can come from no other row.
        QVERIFY(texts.contains(QStringLiteral("The file is missing. Copy it again after locating it.")));
        for (const QString& text : texts) {
            QVERIFY2(!text.contains(QLatin1String("more files")), qPrintable(text));
        }
        // Only the files of rows that were made were looked at.
        QVERIFY2(looked <= std::min(count, 500), qPrintable(QString::number(looked)));
    }
};

QUILLFEN_TEST(ClipPreviewFilesTest)
#include "ClipPreviewFilesTest.moc"
