/*
 * Checks desktop entries in both directions: arguments are quoted and escaped into an Exec value
 * and then read back, and Exec lines in other styles are split too. Further cases settle which
 * lines of an entry count and what on disk DesktopEntry::read refuses. An Exec value has two
 * layers, the argument quoting inside and the entry's string escape outside, so writing calls
 * quoteExecArgument before escapeValue, and reading goes through parse before splitExec.
 */
#include "Platform/X11/DesktopEntry.h"
#include "Support/PipeWriter.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Values written into desktop entries must come back exactly as the desktop's launcher reads them.
class DesktopEntryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void execArgumentsAreQuoted_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "/usr/bin/quillfen"
                               << "\"/usr/bin/quillfen\"";
        QTest::newRow("blank") << "/opt/My Apps/quillfen"
                               << "\"/opt/My Apps/quillfen\"";
        // Four backslashes for one, two before '$' and '"': the string escape comes on top.
        QTest::newRow("reserved") << "/tmp/q\"f$x\\y`z"
                                  << "\"/tmp/q\\\\\"f\\\\$x\\\\\\\\y\\\\`z\"";
        // A percent sign starts a field code such as %U in Exec, so a literal one is written twice
        // and must come back as one.
        QTest::newRow("percent") << "/tmp/100%/app"
                                 << "\"/tmp/100%%/app\"";
        // A raw line break would end the Exec line in the middle of the argument, so it is written
        // as a backslash and an n.
        QTest::newRow("line break") << "/tmp/a\nb"
                                    << "\"/tmp/a\\nb\"";
    }

    void execArgumentsAreQuoted() {
        QFETCH(QString, argument);
        QFETCH(QString, written);
        // The order matters: quoting turns $ into \$, and the string escape then doubles that
        // backslash to \\$. The other way round, the backslashes added by the quoting would stay
        // unescaped.
        const QString value = DesktopEntry::escapeValue(DesktopEntry::quoteExecArgument(argument));
        QCOMPARE(value, written);
        // The flag and %U after the value show that the closing quote ends the argument and that a
        // field code is handed on unexpanded.
        const DesktopEntry entry = DesktopEntry::parse("[Desktop Entry]\nExec=" + value.toUtf8() + " --flag %U\n");
        const QStringList arguments = DesktopEntry::splitExec(entry.value(QStringLiteral("Exec")).value_or(QString()));
        QCOMPARE(arguments, (QStringList{argument, QStringLiteral("--flag"), QStringLiteral("%U")}));
    }

    void execWrittenByOthersIsSplit_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unquoted") << QByteArray("Exec=env  FOO=1 app") << QStringList{"env", "FOO=1", "app"};
        QTest::newRow("quoted blank") << QByteArray("Exec=\"/a b/app\" x") << QStringList{"/a b/app", "x"};
        QTest::newRow("single escape before dollar") << QByteArray("Exec=\"a\\$b\"") << QStringList{"a$b"};
        QTest::newRow("empty") << QByteArray("Exec=") << QStringList{};
    }

    void execWrittenByOthersIsSplit() {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, arguments);
        const DesktopEntry entry = DesktopEntry::parse("[Desktop Entry]\n" + line + "\n");
        QCOMPARE(DesktopEntry::splitExec(entry.value(QStringLiteral("Exec")).value_or(QString())), arguments);
    }

    void onlyTheMainGroupCounts() {
        // Each Name but one must be passed over: the one before any group, the one in the action
        // group, the commented one and the later duplicate. The main group's lines end in \r\n,
        // and no \r may be left in the value.
        const DesktopEntry entry = DesktopEntry::parse("Name=Before any group\n"
                                                       "[Desktop Action quit]\nName=Quit\n"
                                                       "[Desktop Entry]\r\nName=Main\r\n# Name=Comment\r\n"
                                                       "Name=Duplicate\r\n");
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Main"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), std::nullopt);
    }

    // Entries lie in folders that other programs fill: what stands in an entry's place and is no regular file of
    // an entry's size is no entry, and is never waited on. The pipe's writer only keeps a wrong wait from hanging
    // the test.
    void onlyRegularFilesAreEntries_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("link to a named pipe") << "link to pipe";
        QTest::newRow("link to a device") << "link to device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("larger than any entry") << "large";
    }
    void onlyRegularFilesAreEntries() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.desktop"));
        // A pipe is made in every row, so the writer below has one to serve. In the "pipe" row it
        // takes the entry's own place; in the others it lies beside it, as the target of a link or
        // unused.
        const QString pipe = kind == QLatin1String("pipe") ? path : dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const PipeWriter writer(pipe);
        if (kind == QLatin1String("link to pipe")) {
            QVERIFY(QFile::link(pipe, path));
        } else if (kind == QLatin1String("link to device")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("large")) {
            // The comment line alone holds sizeLimit bytes, so the file is over the limit by the
            // length of the rest. It is otherwise a well-formed entry, which leaves its size as
            // the reason to refuse it.
            writeFile(path, "[Desktop Entry]\nType=Application\nName=Large\n#" +
                                QByteArray(int(DesktopEntry::sizeLimit), 'x') + "\n");
        }
        QCOMPARE(DesktopEntry::read(path).has_value(), false);
    }
};

QUILLFEN_TEST(DesktopEntryTest)
#include "DesktopEntryTest.moc"
