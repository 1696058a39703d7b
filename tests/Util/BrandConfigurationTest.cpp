/*
 * Looks up one unprefixed key in dictionaries whose entries carry brand prefixes, and checks which
 * entry is returned, if any. Each row pairs a dictionary with the value expected, and the test
 * compares type as well as content.
 */
#include "Util/BrandConfiguration.h"
#include "Support/TestRegistry.h"

#include <QTest>

class BrandConfigurationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstPrefixPresentWins_data() {
        QTest::addColumn<QVariantMap>("dictionary");
        QTest::addColumn<QVariant>("expected"); // invalid: no value
        // QVariantMap sorts its keys, so walking the map would meet "n" first. Expecting "q" pins
        // the order to the prefixes instead.
        QTest::newRow("all three") << QVariantMap{{"QuillfenDistributionChannel", "q"},
                                                  {"SelvaneDistributionChannel", "s"},
                                                  {"NorvashDistributionChannel", "n"}}
                                   << QVariant("q");
        QTest::newRow("second and third")
            << QVariantMap{{"SelvaneDistributionChannel", "s"}, {"NorvashDistributionChannel", "n"}} << QVariant("s");
        QTest::newRow("third only") << QVariantMap{{"NorvashDistributionChannel", "n"}} << QVariant("n");
        // The bare key is no fallback when no prefixed entry exists.
        QTest::newRow("without prefix") << QVariantMap{{"DistributionChannel", "direct"}} << QVariant();
        QTest::newRow("prefix in other case") << QVariantMap{{"quillfenDistributionChannel", "q"}} << QVariant();
        QTest::newRow("prefix with separator") << QVariantMap{{"Quillfen.DistributionChannel", "q"}} << QVariant();
        // An entry found decides, whatever it holds; later prefixes are not consulted.
        QTest::newRow("empty text first")
            << QVariantMap{{"QuillfenDistributionChannel", ""}, {"SelvaneDistributionChannel", "s"}} << QVariant("");
        QTest::newRow("number kept as number") << QVariantMap{{"SelvaneDistributionChannel", 3}} << QVariant(3);
        QTest::newRow("empty dictionary") << QVariantMap{} << QVariant();
    }

    void firstPrefixPresentWins() {
        QFETCH(QVariantMap, dictionary);
        QFETCH(QVariant, expected);
        const auto found = BrandConfiguration::value(QStringLiteral("DistributionChannel"), dictionary);
        // Returns here because the checks below dereference the result, which must be empty for
        // these rows.
        if (!expected.isValid()) {
            QCOMPARE(found, std::nullopt);
            return;
        }
        QVERIFY(found.has_value());
        // QVariant equality converts between number types, so an int 3 equals a double 3.0; only
        // the type check tells them apart.
        QCOMPARE(found->typeId(), expected.typeId());
        QCOMPARE(*found, expected);
    }
};

QUILLFEN_TEST(BrandConfigurationTest)
#include "BrandConfigurationTest.moc"
