/*
 * Seeds the demo clips into an empty store and compares them with fixed ages, types and sources,
 * then seeds again a day later in a second store on the same folder. The samples reach that second
 * store only through the disk, so saveNow() has to succeed before the next h.make(). Identifiers
 * kept from the first run show whether the clips were reused or added anew.
 */
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Theme/QuillfenTypography.h"

#include <QTest>

class DemoSeedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The eight samples, newest first, the first one selected; seeded again on the same folder
    // they move back to the top with fresh times instead of doubling.
    void seedsOnceAndPromotesAfterwards() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        store.seedDemo();
        const QList<ClipItem> first = store.history();
        QCOMPARE(first.size(), 8);
        // Seconds before `h.now`, in history order: rising ages mean newest first.
        const QList<double> ages{12, 90, 340, 600, 1200, 3600, 7200, 9000};
        const QList<ClipType> kinds{ClipType::text, ClipType::link, ClipType::text, ClipType::color,
                                    ClipType::text, ClipType::file, ClipType::link, ClipType::text};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(first.at(i).type, kinds.at(i));
            QCOMPARE(first.at(i).createdAt.secondsSinceReferenceDate, h.now.secondsSinceReferenceDate - ages.at(i));
            QVERIFY(first.at(i).sourceBundleID && first.at(i).sourceAppName);
            QVERIFY(!first.at(i).imageFileName && !first.at(i).ocrText && !first.at(i).customTitle);
        }
        QVERIFY(first.at(0).text->startsWith(QStringLiteral("Quillfen ")));
        // A compiler's error from a terminal: four lines, shown as code.
        QCOMPARE(first.at(2).text->split(QLatin1Char('\n')).size(), 4);
        QVERIFY(QuillfenTypography::isCode(*first.at(2).text));
        // Sources a Linux desktop knows: desktop-file ids, no macOS bundle identifiers.
        const QStringList sources{QStringLiteral("org.gnome.TextEditor"),
                                  QStringLiteral("firefox"),
                                  QStringLiteral("org.gnome.Terminal"),
                                  QStringLiteral("code"),
                                  QStringLiteral("thunderbird"),
                                  QStringLiteral("org.gnome.Nautilus"),
                                  QStringLiteral("chromium"),
                                  QStringLiteral("org.kde.kate")};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(*first.at(i).sourceBundleID, sources.at(i));
        }
        QCOMPARE(first.at(3).colorHex, std::optional<QString>(QStringLiteral("#5B8DEF")));
        // A colour clip carries its value in `colorHex` alone and leaves the text unset.
        QVERIFY(!first.at(3).text);
        QCOMPARE(first.at(5).fileURLs, QStringList{QStringLiteral("file:///home/me/Documents/Q3-Report.pdf")});
        QCOMPARE(first.at(5).text, std::optional<QString>(QStringLiteral("Q3-Report.pdf")));
        QCOMPARE(store.selectedID(), std::optional<QUuid>(first.at(0).id));
        QVERIFY(store.saveNow());

        h.now = TimePoint{h.now.secondsSinceReferenceDate + 86400};
        ClipboardStore& again = h.make();
        // Dated 100000 s back, this clip is older than the oldest sample, which is now 86400 +
        // 9000 = 95400 s old.
        again.addCaptured(textClip(QStringLiteral("copied in between"), h.now.secondsSinceReferenceDate - 100000));
        again.seedDemo();
        // Eight samples and the one clip between; samples added anew would make 17.
        QCOMPARE(again.history().size(), 9);
        QCOMPARE(idsOf(again.history().mid(0, 8)), idsOf(first));
        // The top sample is 12 s old again, not 86412 s, so its time was renewed along with its
        // place.
        QCOMPARE(again.history().first().createdAt.secondsSinceReferenceDate, h.now.secondsSinceReferenceDate - 12);
        QCOMPARE(again.selectedID(), std::optional<QUuid>(first.at(0).id));
    }
};

QUILLFEN_TEST(DemoSeedTest)
#include "DemoSeedTest.moc"
