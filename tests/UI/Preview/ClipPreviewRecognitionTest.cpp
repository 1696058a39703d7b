/*
 * Runs an image clip through a recognition engine controlled by the test, then opens the preview
 * on it and compares the visible texts, the busy indicator and the copy button with what is
 * expected. The engine can be held, which freezes the clip in the running state so that the
 * unfinished view can be looked at in peace. The fixture's store becomes the shared one for the
 * length of the test and is taken away again at the end, after the preview. Scripting the engine
 * has to come before the clip is added.
 */
#include "Store/RecognitionQueueFixture.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/Preview/ClipPreviewController.h"
#include "UI/Windows/SecondaryWindowController.h"

#include <QQuickWindow>
#include <QTest>

namespace {

// What the window shows now: the texts of its visible items, and whether a busy indicator spins.
struct Shown {
    QStringList texts;
    bool busy = false;
    bool copyEnabled = false;
};

// Gathers everything in one pass, so the texts and the flags describe the same moment. A hidden
// item returns early and adds nothing.
Shown shownIn(QQuickWindow* window) {
    Shown shown;
    findItemWhere(window ? window->contentItem() : nullptr, [&shown](const QQuickItem* item) {
        if (!item->isVisible()) {
            return false;
        }
        const QString text = item->property("text").toString();
        if (!text.isEmpty()) {
            shown.texts.append(text);
        }
        // The copy control is known by its label. If it is not visible, the flag stays false, the
        // same as for a disabled one.
        if (text == QLatin1String("Copy Text from Image")) {
            shown.copyEnabled = item->isEnabled();
        }
        // The class name is searched for a part of it, since the name of a QML type can carry a
        // prefix or a generated suffix.
        if (QByteArray(item->metaObject()->className()).contains("BusyIndicator") &&
            item->property("running").toBool()) {
            shown.busy = true;
        }
        return false;
    });
    return shown;
}

} // namespace

// The preview of an image clip says what text recognition found under the picture: the text, that
// none was found, or nothing yet while it runs; only then can the text be copied.
class ClipPreviewRecognitionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textUnderTheImage_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("busy");
        QTest::newRow("recognised") << QStringList{QStringLiteral("Invoice 42")} << false << "Invoice 42" << false;
        // An empty list of lines is a finished run that found nothing, unlike the held run below,
        // which has lines but has not delivered them.
        QTest::newRow("none found") << QStringList{} << false << "No text was found in this image." << false;
        QTest::newRow("in progress") << QStringList{QStringLiteral("Invoice 42")} << true << "" << true;
    }
    void textUnderTheImage() {
        QFETCH(QStringList, lines);
        QFETCH(bool, held);
        QFETCH(QString, said);
        QFETCH(bool, busy);
        RecognitionRun run;
        run.make();
        // The preview's picture comes through the image provider, which reads the shared store.
        ClipboardStore::setShared(std::move(run.h.store));
        // The store was moved out of the fixture, so from here on it is reached through this
        // reference.
        ClipboardStore& store = ClipboardStore::shared();
        const auto name = store.storeImageData(pngBytes());
        const ClipItem clip = imageClip(name.value_or(QString()), QStringLiteral("aa11"), 1);
        // The lines and the hold are set before the clip is added, because adding it is what sets
        // recognition going.
        run.engine->setLines(run.path(clip), lines);
        if (held) {
            run.engine->hold(run.path(clip));
        }
        store.addCaptured(clip);
        if (held) {
            // Waits until the engine has really started on the clip, so the preview opens on a
            // running recognition and not on one still to begin.
            QTRY_COMPARE(run.engine->runningCount(), 1);
        } else {
            QTRY_COMPARE(store.ocrStatus(clip), ClipOCRStatus::complete);
        }

        auto preview = std::make_unique<ClipPreviewController>(store, ClipPreviewController::Hooks{});
        preview->show(*store.item(clip.id));
        QQuickWindow* window = preview->window()->window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Of these sentences exactly the expected one may show. In the held row the expected text
        // is empty, so none of them may.
        const QStringList others{QStringLiteral("Invoice 42"), QStringLiteral("No text was found in this image."),
                                 QStringLiteral("Use Copy Text from Image to recognize the text.")};
        Shown shown;
        // Keeps the very snapshot in which the heading appeared; the checks below read that one
        // and do not look at the window again.
        QTRY_VERIFY_WITH_TIMEOUT((shown = shownIn(window)).texts.contains(QStringLiteral("Recognized Text")), 10000);
        for (const QString& text : others) {
            QVERIFY2(shown.texts.contains(text) == (text == said), qPrintable(shown.texts.join(QStringLiteral(" | "))));
        }
        QCOMPARE(shown.busy, busy);
        QCOMPARE(shown.copyEnabled, !busy);

        if (held) {
            // Once recognition ends, the text takes the indicator's place.
            run.engine->releaseAll();
            QTRY_COMPARE_WITH_TIMEOUT(store.ocrStatus(clip), ClipOCRStatus::complete, 30000);
            QTRY_VERIFY2_WITH_TIMEOUT(shownIn(window).texts.contains(QStringLiteral("Invoice 42")),
                                      qPrintable(shownIn(window).texts.join(QStringLiteral(" | "))), 30000);
            QVERIFY(!shownIn(window).busy);
            QVERIFY(shownIn(window).copyEnabled);
        }
        // The preview was built on this store and has to be gone before the shared store is
        // cleared.
        preview.reset();
        ClipboardStore::setShared(nullptr);
    }
};

QUILLFEN_TEST(ClipPreviewRecognitionTest)
#include "ClipPreviewRecognitionTest.moc"
