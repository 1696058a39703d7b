#include "Util/HtmlImportProcess.h"
#include "Support/TestRegistry.h"
#include "Util/AttributedTextDescription.h"
#include "Util/RichText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds patience = 30s;
const QByteArray ordinary = "<p>a <b>b</b></p>";

// Passes the checks, and keeps the importer busy for seconds.
QByteArray longDocument() {
    return QByteArray("<p>paragraph</p>").repeated(200000);
}

// The state letter of a process ('R' running, 'S' sleeping, …), or none when it is gone.
QChar processState(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? QChar(line.at(end + 2)) : QChar();
}

// Whether any process runs `program`, the file a test made.
bool anyProcessOf(const QString& program) {
    const QByteArray wanted = QFile::encodeName(program);
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(process));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(wanted)) {
            return true;
        }
    }
    return false;
}

} // namespace

class HtmlImportProcessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An import still running at its time-out is ended with its helper: no helper is left busy, none is counted.
    void lateImportEndsItsHelper() {
        QCOMPARE(RichText::fromHTML(longDocument(), 300ms), std::nullopt);
        QCOMPARE(HtmlImportProcess::running(), 0);
        const auto busyHelper = [] {
            const QList<qint64> helpers = HtmlImportProcess::helpers();
            return std::any_of(helpers.cbegin(), helpers.cend(), [](qint64 pid) { return processState(pid) == u'R'; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!busyHelper(), 10000);
        QVERIFY(RichText::fromHTML(ordinary, patience));
    }

    // A helper that cannot run, ends, answers nonsense or never answers leaves the text plain, never a wait past the
    // time-out, and no process of it behind.
    void failingHelpers_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("missing") << QString();
        QTest::newRow("ends at once") << QStringLiteral("exit 0");
        QTest::newRow("answers with the request") << QStringLiteral("exec cat <&3 >&3");
        QTest::newRow("never answers") << QStringLiteral("exec sleep 60");
    }

    void failingHelpers() {
        QFETCH(QString, script);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("helper"));
        if (!script.isEmpty()) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script.toUtf8() + '\n');
            file.close();
            QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const QString helper = HtmlImportProcess::program();
        HtmlImportProcess::setProgram(program);
        const auto restore = qScopeGuard([&] { HtmlImportProcess::setProgram(helper); });
        QCOMPARE(RichText::fromHTML(ordinary, 1s), std::nullopt);
        QCOMPARE(HtmlImportProcess::running(), 0);
        QVERIFY(!anyProcessOf(program));
        HtmlImportProcess::setProgram(helper);
        QVERIFY(RichText::fromHTML(ordinary, patience));
    }

    // The interface thread asks without waiting and gets the text on its own thread.
    void asynchronousImport() {
        std::optional<AttributedText> received;
        QThread* receivedOn = nullptr;
        RichText::fromHTMLAsync(ordinary, patience).then(this, [&](std::optional<AttributedText> text) {
            received = std::move(text);
            receivedOn = QThread::currentThread();
        });
        QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), int(patience.count()));
        QCOMPARE(receivedOn, thread());
        QCOMPARE(describe(*received), (QStringList{QStringLiteral("a ||"), QStringLiteral("b|b|")}));
    }

    void answerRoundTrip() {
        AttributedText text;
        TextAttributes styled;
        styled.bold = true;
        styled.underline = UnderlineStyle::wavy;
        styled.strikethrough = StrikethroughStyle::doubled;
        styled.link = QStringLiteral("https://example.org/");
        styled.fontFamily = QStringLiteral("DejaVu Serif");
        styled.pointSize = 13.5;
        text.append(QStringLiteral("plain\n"), {});
        text.append(QStringLiteral("styled\u2028line"), styled);
        text.setParagraph(0, {2, ListStyle::none, 0});
        text.setParagraph(1, {0, ListStyle::upperRoman, 3});
        QCOMPARE(HtmlImportProcess::decode(HtmlImportProcess::encode(text)), text);
    }

    // A helper's answer is read as untrusted bytes: a damaged one is refused, whatever it claims.
    void damagedAnswers_data() {
        AttributedText text;
        text.append(QStringLiteral("some text"), {});
        text.setParagraph(0, {1, ListStyle::none, 0});
        const QByteArray answer = HtmlImportProcess::encode(text);
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << answer.first(answer.size() - 3);
        QTest::newRow("bytes after the end") << answer + QByteArray(1, 'x');
        QByteArray runs = answer;
        runs[7] = char(0x7f);
        QTest::newRow("more runs than bytes") << runs;
        QByteArray heading = answer;
        heading[heading.size() - 9] = char(0x40);
        QTest::newRow("heading level out of range") << heading;
    }

    void damagedAnswers() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(HtmlImportProcess::decode(bytes), std::nullopt);
    }
};

QUILLFEN_TEST(HtmlImportProcessTest)
#include "HtmlImportProcessTest.moc"
