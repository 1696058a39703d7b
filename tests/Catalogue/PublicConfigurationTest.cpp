/*
 * Checks the public catalogue's rules on values built in memory: what validate() accepts, which
 * products are shown and in what order, how texts fall back between languages, and which JSON is
 * read. The validation rows start from one valid configuration and alter it through changed(), so
 * a result can be traced to that alteration; validation() then compares the returned error, where
 * an empty optional means valid. The other tests call the product and configuration methods
 * directly, ending with the built-in catalogue.
 */
#include "Catalogue/PublicConfiguration.h"
#include "Support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// QTest columns and QFETCH need both types known to Qt's metatype system; the macro must stand at
// global scope, before the class uses them.
Q_DECLARE_METATYPE(PublicConfiguration)
Q_DECLARE_METATYPE(std::optional<PublicConfigurationError>)

namespace {

using Error = PublicConfigurationError;

// The braces fill PublicProduct by position, so this order must follow its members. The two empty
// strings are the summaries.
PublicProduct product(const QString& id, qint64 sortOrder = 0,
                      const QString& url = QStringLiteral("https://a.example/")) {
    return {id, QStringLiteral("Name ") + id, QString(), QString(), url, true, sortOrder};
}

// Three texts stay empty, authorBioEn and websiteURL among them; the row "valid" expects no error,
// so empty is allowed there.
PublicConfiguration valid() {
    return {1, 1, QStringLiteral("Author"), QString(), QString(), QString(), {product(QStringLiteral("one"))}};
}

// Works on a fresh copy each time, so one row's change can't reach the next.
template <typename Change> PublicConfiguration changed(Change change) {
    PublicConfiguration configuration = valid();
    change(configuration);
    return configuration;
}

} // namespace

class PublicConfigurationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validation_data() {
        QTest::addColumn<PublicConfiguration>("configuration");
        QTest::addColumn<std::optional<PublicConfigurationError>>("expected");
        // Left without a value: validate() reports an error or nothing at all.
        const std::optional<Error> ok;
        const std::optional<Error> invalid = Error::invalidData;
        QTest::newRow("valid") << valid() << ok;
        QTest::newRow("only spaces") << changed([](auto& c) { c.authorName = QStringLiteral("   "); }) << invalid;
        QTest::newRow("256 ascii") << changed([](auto& c) { c.authorName = QString(256, QLatin1Char('a')); }) << ok;
        // The limit counts UTF-8 bytes, not characters: U+4E2D takes 3 bytes, so 86 of them make
        // 258 and exceed 256.
        QTest::newRow("86 chinese = 258 bytes")
            << changed([](auto& c) { c.authorName = QString(86, QChar(0x4E2D)); }) << invalid;
        // The leading space counts towards the limit: 1 + 255 = 256 passes, and one more letter in
        // the next row fails. Measuring a trimmed text would let that next row through.
        QTest::newRow("leading space, 256 bytes")
            << changed([](auto& c) { c.authorName = QLatin1Char(' ') + QString(255, QLatin1Char('a')); }) << ok;
        QTest::newRow("leading space, 257 bytes")
            << changed([](auto& c) { c.authorName = QLatin1Char(' ') + QString(256, QLatin1Char('a')); }) << invalid;
        // All three fields are bad at once, so this row fixes the order: the schema must be judged
        // before the revision and the name.
        QTest::newRow("schema 2 wins over other faults") << changed([](auto& c) {
            c.schemaVersion = 2;
            c.revision = -1;
            c.authorName.clear();
        }) << std::optional<Error>(Error::unsupportedSchema);
        QTest::newRow("revision -1") << changed([](auto& c) { c.revision = -1; }) << invalid;
        QTest::newRow("revision 0") << changed([](auto& c) { c.revision = 0; }) << ok;
        QTest::newRow("bio 8193 bytes") << changed([](auto& c) { c.authorBioEn = QString(8193, QLatin1Char('b')); })
                                        << invalid;
        QTest::newRow("ftp website") << changed([](auto& c) { c.websiteURL = QStringLiteral("ftp://a.example/"); })
                                     << invalid;
        QTest::newRow("space in website")
            << changed([](auto& c) { c.websiteURL = QStringLiteral("https://a.example/x y"); }) << invalid;
        QTest::newRow("user in website") << changed([](auto& c) {
            c.websiteURL = QStringLiteral("https://me@a.example/");
        }) << invalid;
        // The user name is empty here, so looking only for a non-empty user name would miss the
        // "@"; it must be refused all the same.
        QTest::newRow("empty user in website")
            << changed([](auto& c) { c.websiteURL = QStringLiteral("https://@a.example/"); }) << invalid;
        QTest::newRow("no host") << changed([](auto& c) { c.websiteURL = QStringLiteral("https:///path"); }) << invalid;
        // Schemes are case-insensitive, so upper case must pass like "https".
        QTest::newRow("capital scheme") << changed([](auto& c) { c.websiteURL = QStringLiteral("HTTPS://a.example/"); })
                                        << ok;
        // Ids "0" to "49" are distinct, so the duplicate rule stays out of the way and only the
        // count is tested: 50 is the last size accepted, 51 is refused.
        QTest::newRow("50 products") << changed([](auto& c) {
            c.products.clear();
            for (int i = 0; i < 50; ++i) {
                c.products.append(product(QString::number(i)));
            }
        }) << ok;
        QTest::newRow("51 products") << changed([](auto& c) {
            c.products.clear();
            for (int i = 0; i < 51; ++i) {
                c.products.append(product(QString::number(i)));
            }
        }) << invalid;
        QTest::newRow("same id") << changed([](auto& c) { c.products.append(product(QStringLiteral("one"))); })
                                 << invalid;
        // One id has the single character U+00E9, the other "e" followed by the combining accent
        // U+0301. QString's == finds them different, yet they must count as duplicates, so ids
        // can't be compared as raw strings.
        QTest::newRow("canonically equal ids") << changed([](auto& c) {
            c.products = {product(QStringLiteral("caf\u00e9")), product(QStringLiteral("cafe\u0301"))};
        }) << invalid;
        QTest::newRow("id 129 bytes") << changed([](auto& c) { c.products[0].id = QString(129, QLatin1Char('i')); })
                                      << invalid;
        QTest::newRow("empty name") << changed([](auto& c) { c.products[0].name.clear(); }) << invalid;
        QTest::newRow("summary 4097 bytes")
            << changed([](auto& c) { c.products[0].summaryZh = QString(4097, QLatin1Char('s')); }) << invalid;
        // An empty url is valid in the data; visibility is a separate question, tested below.
        QTest::newRow("empty url passes") << changed([](auto& c) { c.products[0].url.clear(); }) << ok;
    }
    void validation() {
        QFETCH(PublicConfiguration, configuration);
        QFETCH(std::optional<PublicConfigurationError>, expected);
        QCOMPARE(configuration.validate(), expected);
    }

    void visibleProductsAreFilteredAndOrdered() {
        PublicConfiguration c = valid();
        // The list is deliberately out of order, and "c" stands before "a" with the same
        // sortOrder, so keeping the input order for ties would fail.
        c.products = {product(QStringLiteral("b"), 2),
                      product(QStringLiteral("c"), 1),
                      product(QStringLiteral("a"), 1),
                      product(QStringLiteral("off"), 0),
                      product(QStringLiteral("nohost"), 0, QStringLiteral("https://")),
                      product(QStringLiteral("quillfen"), 0),
                      product(QStringLiteral("norvash"), 0)};
        c.products[3].enabled = false;
        const auto ids = [](const QList<PublicProduct>& list) {
            QStringList out;
            for (const auto& p : list) {
                out.append(p.id);
            }
            return out;
        };
        // "off" is disabled and "nohost" has a URL without a host, so both go. "quillfen" and
        // "norvash" are also dropped for the id "selvane", though neither equals it. The rest sort
        // by sortOrder, then id: a (1), c (1), b (2).
        QCOMPARE(ids(c.visibleProducts(QStringLiteral("selvane"))),
                 (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")}));
        // With "b" as the argument, b itself is left out, while norvash and quillfen return and
        // lead with sortOrder 0, ordered by id.
        QCOMPARE(ids(c.visibleProducts(QStringLiteral("b"))),
                 (QStringList{QStringLiteral("norvash"), QStringLiteral("quillfen"), QStringLiteral("a"),
                              QStringLiteral("c")}));
    }

    void textsFollowTheLanguage() {
        PublicProduct p = product(QStringLiteral("x"));
        p.summaryZh = QStringLiteral("中文");
        p.summaryEn = QStringLiteral("English");
        // Japanese takes the English summary and Traditional Chinese the Chinese one. When the
        // preferred text is empty the other is used, and an empty string results only when both
        // are.
        QCOMPARE(p.summary(AppLanguage::Japanese), QStringLiteral("English"));
        QCOMPARE(p.summary(AppLanguage::TraditionalChinese), QStringLiteral("中文"));
        p.summaryEn.clear();
        QCOMPARE(p.summary(AppLanguage::Japanese), QStringLiteral("中文"));
        p.summaryZh.clear();
        QCOMPARE(p.summary(AppLanguage::Chinese), QString());
    }

    void jsonReadsMissingSummariesAndRequiresTheRest() {
        QJsonObject object{{QStringLiteral("id"), QStringLiteral("x")},
                           {QStringLiteral("name"), QStringLiteral("X")},
                           {QStringLiteral("url"), QStringLiteral("https://x.example/")},
                           {QStringLiteral("enabled"), true},
                           {QStringLiteral("sortOrder"), 3}};
        const auto read = PublicProduct::fromJson(object);
        QVERIFY(read);
        QCOMPARE(read->summaryZh, QString());
        object.remove(QStringLiteral("enabled"));
        QVERIFY(!PublicProduct::fromJson(object));
        // Put back first, so that the fractional sortOrder is the only fault left; 1.5 must be
        // refused, not rounded.
        object.insert(QStringLiteral("enabled"), true);
        object.insert(QStringLiteral("sortOrder"), 1.5);
        QVERIFY(!PublicProduct::fromJson(object));

        // A summary is set so that the round trip also carries an optional text.
        const PublicConfiguration c = changed([](auto& c) { c.products[0].summaryEn = QStringLiteral("s"); });
        QCOMPARE(PublicConfiguration::fromJson(c.toJson()), std::optional<PublicConfiguration>(c));
    }

    void builtInCatalogueIsValid() {
        const PublicConfiguration& bundled = PublicConfiguration::bundled();
        // validate() returning nothing means no error. Revision 0 is the lowest value the rows
        // above accept.
        QVERIFY(!bundled.validate());
        QCOMPARE(bundled.revision, 0);
        QVERIFY(!bundled.authorName.isEmpty());
        QVERIFY(!bundled.authorBioEn.contains(QStringLiteral("Mac")));
        // A file that can't be read gives no configuration, not the built-in one.
        QVERIFY(!PublicConfiguration::load(QStringLiteral("/nonexistent.json")));
    }
};

QUILLFEN_TEST(PublicConfigurationTest)
#include "PublicConfigurationTest.moc"
