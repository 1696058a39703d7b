/*
 * Checks the exact text the About page shows for one fixed moment in four interface languages. The
 * time zone is pinned once before the rows run, and each row then compares the whole string,
 * punctuation included.
 */
#include "Support/TestRegistry.h"
#include "UI/About/AboutPageModel.h"

#include <QTest>
#include <unicode/timezone.h>

class AboutLastUpdatedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // ICU keeps a default zone of its own and takes ownership of the one passed in. TZ is set
        // as well, so the expected 16:38 does not hang on the machine's zone.
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        qputenv("TZ", "UTC");
    }

    // The abbreviated month name, in the words and order of the interface language.
    void namesTheMonthInTheInterfaceLanguage_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // A narrow no-break space stands before PM; an ordinary space would not compare equal.
        QTest::newRow("English") << QStringLiteral("en") << QStringLiteral("Dec 15, 2026, 4:38\u202fPM");
        QTest::newRow("German") << QStringLiteral("de") << QStringLiteral("15. Dez. 2026, 16:38");
        QTest::newRow("Japanese") << QStringLiteral("ja") << QStringLiteral("2026年12月15日 16:38");
        QTest::newRow("Chinese") << QStringLiteral("zh-Hans") << QStringLiteral("2026年12月15日 16:38");
    }
    void namesTheMonthInTheInterfaceLanguage() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QDateTime time(QDate(2026, 12, 15), QTime(16, 38), Qt::UTC);
        QCOMPARE(AboutPageModel::lastUpdatedText(time, locale), text);
    }
};

QUILLFEN_TEST(AboutLastUpdatedTest)
#include "AboutLastUpdatedTest.moc"
