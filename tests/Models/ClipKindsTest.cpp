/*
 * Tests the fixed lists of clip types and date filters, with their raw values and labels, and the
 * equality of search filters. Each listed value is turned into its raw string and back, and the
 * collected strings are compared with the full expected list, so adding, renaming or reordering a
 * value fails here.
 */
#include "Models/ClipDateFilter.h"
#include "Models/ClipSearchFilter.h"
#include "Models/ClipType.h"
#include "Support/TestRegistry.h"

#include <QTest>

class ClipKindsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The raw values are the stored form: each names its own kind and nothing else does.
    void clipTypeRawValues() {
        QStringList raws;
        for (const ClipType type : allClipTypes()) {
            raws.append(rawValue(type));
            QCOMPARE(clipTypeFromRawValue(rawValue(type)), type);
        }
        QCOMPARE(raws, (QStringList{"text", "richText", "link", "image", "file", "color"}));
        // Lookup is case-sensitive, and an empty or unknown string gives no type instead of a
        // default one.
        QVERIFY(!clipTypeFromRawValue(u"Text"));
        QVERIFY(!clipTypeFromRawValue(u"richtext"));
        QVERIFY(!clipTypeFromRawValue(u""));
    }

    void clipTypeLabelsAndAccents() {
        QStringList labels;
        for (const ClipType type : allClipTypes()) {
            labels.append(label(type));
        }
        QCOMPARE(labels, (QStringList{"Text", "Rich Text", "Link", "Image", "File", "Color"}));
        // QColor stores its components as rounded integers, so 0.96 may not come back exactly.
        // Building the expected colour the same way gives both sides the same rounding.
        QCOMPARE(accent(ClipType::image).redF(), QColor::fromRgbF(0.96f, 0.62f, 0.26f).redF());
        QCOMPARE(accent(ClipType::link).alphaF(), 1.0f);
    }

    void dateFilterRawValuesAndLabels() {
        QStringList raws;
        QStringList labels;
        for (const ClipDateFilter filter : allClipDateFilters()) {
            raws.append(rawValue(filter));
            labels.append(label(filter));
            QCOMPARE(clipDateFilterFromRawValue(rawValue(filter)), filter);
        }
        QCOMPARE(raws, (QStringList{"anyTime", "today", "last7Days", "last30Days"}));
        QCOMPARE(labels, (QStringList{"Any Time", "Today", "Last 7 Days", "Last 30 Days"}));
        QVERIFY(!clipDateFilterFromRawValue(u"yesterday"));
    }

    void searchFilterEquality() {
        const ClipSearchFilter empty;
        QCOMPARE(empty, (ClipSearchFilter{std::nullopt, std::nullopt, ClipDateFilter::anyTime}));
        QVERIFY(empty != (ClipSearchFilter{ClipType::text, std::nullopt, ClipDateFilter::anyTime}));
        // A filter with an empty string is not the same as one without a string, so the two must
        // not compare equal.
        QVERIFY(empty != (ClipSearchFilter{std::nullopt, QString(), ClipDateFilter::anyTime}));
        QVERIFY(empty != (ClipSearchFilter{std::nullopt, std::nullopt, ClipDateFilter::today}));
    }
};

QUILLFEN_TEST(ClipKindsTest)
#include "ClipKindsTest.moc"
