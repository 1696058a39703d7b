/*
 * Passes the bytes of History databases to ChromiumHistoryTitles::lookUp along with a list of
 * addresses, and checks the titles that come back. The bytes come from a fixture file, from small
 * databases that SQLite builds on disk out of a row's SQL, or from content that is no usable
 * database. The made database has one fixed name in the test's temporary folder and is replaced
 * for each row, so only its bytes outlast the helper's call.
 */
#include "Platform/X11/ChromiumHistoryTitles.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

const QString fixture = QStringLiteral(QUILLFEN_TEST_DATA "/chromium-sessions/chromium-156/History");

// A database file of the given statements, as bytes.
QByteArray database(const QString& folder, const QByteArray& statements) {
    // The previous row's file has to go first, or CREATE TABLE would fail on a table that already
    // exists. A failed open or statement gives empty bytes, which the caller must check for.
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/made.db"));
    QFile::remove(QString::fromUtf8(path));
    sqlite3* db = nullptr;
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, statements.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        // sqlite3_open can leave a handle behind even when it fails, so this path closes it too;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return {};
    }
    sqlite3_close(db);
    return readFile(QString::fromUtf8(path));
}

QString address(int i) {
    return QStringLiteral("https://page%1.example/").arg(i);
}

} // namespace

// The titles found in a History database's bytes: those of Chromium 156's own file, and what
// other bytes give.
class ChromiumHistoryTitlesTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;

private Q_SLOTS:
    void theBrowsersOwnFile() {
        // Four addresses are asked and two entries expected: beta is listed twice but appears
        // once, and the address the history lacks is left out instead of being given an empty
        // title.
        const QHash<QString, QString> titles = ChromiumHistoryTitles::lookUp(
            readFile(fixture),
            {QStringLiteral("http://127.0.0.1:8766/beta.html"), QStringLiteral("https://elsewhere/"),
             QStringLiteral("http://127.0.0.1:8766/alpha.html"), QStringLiteral("http://127.0.0.1:8766/beta.html")});
        QCOMPARE(titles,
                 (QHash<QString, QString>{
                     {QStringLiteral("http://127.0.0.1:8766/alpha.html"), QStringLiteral("Alpha Project Overview")},
                     {QStringLiteral("http://127.0.0.1:8766/beta.html"), QStringLiteral("Beta Release Checklist")}}));
    }

    void otherBytes_data() {
        QTest::addColumn<QByteArray>("statements");
        QTest::addColumn<int>("found");
        QTest::newRow("an empty title")
            << QByteArray("CREATE TABLE urls(url, title); INSERT INTO urls VALUES('https://page1.example/', '');") << 0;
        QTest::newRow("no urls table") << QByteArray("CREATE TABLE pages(url, title);") << 0;
        // A plain SELECT on this view would give page 1 the title 'A'. The expected 0 shows that
        // urls has to be a real table.
        QTest::newRow("urls as a view")
            << QByteArray("CREATE TABLE pages(url, title); INSERT INTO pages VALUES('https://page1.example/', 'A');"
                          "CREATE VIEW urls AS SELECT url, title FROM pages;")
            << 0;
        // Without the index every lookup scans the table: the work allowed for the input ends the
        // lookups long before all of them are done.
        QTest::newRow("a table without its index")
            << QByteArray("CREATE TABLE urls(url, title);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                          "INSERT INTO urls SELECT 'https://page' || i || '.example/', 'Page ' || i FROM n;")
            << -1;
    }
    void otherBytes() {
        QFETCH(QByteArray, statements);
        QFETCH(int, found);
        const QByteArray bytes = database(dir.path(), statements);
        QVERIFY(!bytes.isEmpty());
        QList<QString> asked;
        for (int i = 20000; i > 18000; --i) {
            asked.append(address(i));
        }
        // Page 1 is the address that the small databases hold, so their rows test more than a
        // missing address. In all 2001 are asked: pages 20000 down to 18001, then this one.
        asked.append(address(1));
        const QHash<QString, QString> titles = ChromiumHistoryTitles::lookUp(bytes, asked);
        if (found >= 0) {
            QCOMPARE(titles.size(), found);
        } else {
            // A count of -1 marks a partial result: at least one title, but fewer than 2001 / 10 =
            // 200, and the address asked first must be among them.
            QVERIFY(!titles.isEmpty());
            QVERIFY(titles.size() < asked.size() / 10);
            QCOMPARE(titles.value(address(20000)), QStringLiteral("Page 20000"));
        }
    }

    void bytesThatAreNoDatabase_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a database");
        // The length is given because the header's sixteenth byte is a zero, where QByteArray
        // would otherwise stop.
        QTest::newRow("a header alone") << QByteArray("SQLite format 3\0", 16);
        QTest::newRow("the fixture cut short") << readFile(fixture).left(5000);
    }
    void bytesThatAreNoDatabase() {
        QFETCH(QByteArray, bytes);
        QVERIFY(ChromiumHistoryTitles::lookUp(bytes, {QStringLiteral("http://127.0.0.1:8766/alpha.html")}).isEmpty());
    }
};

QUILLFEN_TEST(ChromiumHistoryTitlesTest)
#include "ChromiumHistoryTitlesTest.moc"
