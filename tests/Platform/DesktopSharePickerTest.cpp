/*
 * Opens DesktopSharePicker's menu on a real window, triggers a service and watches the didShare
 * and didFailToShare signals for the outcome. FakeTools puts small shell scripts in place of
 * xdg-open and xdg-email, so a row decides how the tool ends: by exit status, by a signal, or by
 * not being there to start. The scripts see a PATH that holds nothing but themselves, so they use
 * shell built-ins or full paths. The last test looks at the command lines alone, without running
 * them.
 */
#include "Platform/X11/DesktopSharePicker.h"
#include "Support/TestRegistry.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace {

// Makes a folder of stand-in desktop tools the whole PATH for as long as it lives: the real ones are
// never run.
struct FakeTools {
    QTemporaryDir bin;
    // Read before the constructor's body runs, as member initializers are, so it holds the PATH
    // from before the change. The destructor puts it back, also when a failed check returns early
    // from a test.
    QByteArray path = qgetenv("PATH");

    FakeTools() { qputenv("PATH", QFile::encodeName(bin.path())); }
    ~FakeTools() { qputenv("PATH", path); }

    bool add(const QString& name, const QByteArray& body) const {
        QFile program(bin.filePath(name));
        if (!program.open(QIODevice::WriteOnly)) {
            return false;
        }
        // The fixed first line makes the body a shell script. Closing the file writes out what is
        // buffered, and it has to come before the script is run, since Linux can refuse to execute
        // a file still open for writing.
        program.write("#!/bin/sh\n" + body + '\n');
        program.close();
        return program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

} // namespace

// The desktop's picker runs xdg-open or xdg-email for the chosen service and tells the outcome as the
// tool tells it: xdg-email with no mail program set up ends with status 3 and sends nothing.
class DesktopSharePickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theToolsEndIsTheServicesOutcome_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<QByteArray>("tool");
        // Run after the menu opened, before the choice.
        QTest::addColumn<bool>("removedBeforeChoice");
        // Empty: shared.
        QTest::addColumn<QString>("failure");
        const QVariantList text{QStringLiteral("hello")};
        const QVariantList files{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                                 QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))};
        QTest::newRow("email sent") << "email" << text << QByteArray("exit 0") << false << "";
        QTest::newRow("email, no mail program") << "email" << text << QByteArray("exit 3") << false << "noApplication";
        QTest::newRow("email, tool failed") << "email" << text << QByteArray("exit 4") << false << "failed";
        // The shell kills itself, so the tool ends by a signal and has no exit status to go by;
        // this must count as a failure too.
        QTest::newRow("email, tool killed") << "email" << text << QByteArray("kill -9 $$") << false << "failed";
        QTest::newRow("email, tool gone") << "email" << text << QByteArray("exit 0") << true << "notStarted";
        QTest::newRow("files opened") << "open" << files << QByteArray("exit 0") << false << "";
        // The script ends with 3 for b.txt and with 0 for a.txt. One file that could not be opened
        // is enough to make the whole choice fail, and nothing is reported as shared.
        QTest::newRow("one file without an application")
            << "open" << files << QByteArray("case \"$1\" in */b.txt) exit 3;; esac") << false << "noApplication";
    }
    void theToolsEndIsTheServicesOutcome() {
        QFETCH(QString, service);
        QFETCH(QVariantList, items);
        QFETCH(QByteArray, tool);
        QFETCH(bool, removedBeforeChoice);
        QFETCH(QString, failure);
        FakeTools tools;
        const QString program =
            service == QLatin1String("email") ? QStringLiteral("xdg-email") : QStringLiteral("xdg-open");
        QVERIFY(tools.add(program, tool));

        DesktopSharePicker picker(items);
        QSignalSpy shared(&picker, &SharePicker::didShare);
        QSignalSpy failed(&picker, &SharePicker::didFailToShare);
        QWindow window;
        window.setGeometry(100, 100, 300, 200);
        window.show();
        picker.show(&window, QRect(150, 100, 1, 1));
        // show() has to return with the menu still open, as the test finds it as the active popup
        // and triggers the entry itself.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == service) {
                entry = action;
            }
        }
        QVERIFY(entry);
        if (removedBeforeChoice) {
            // The tool was there when the menu opened, so the entry exists, but starting it now
            // fails. That must be told as notStarted and not leave the picker without an outcome.
            QVERIFY(QFile::remove(tools.bin.filePath(program)));
        }
        entry->trigger();
        menu->close();

        QTRY_COMPARE_WITH_TIMEOUT(shared.size() + failed.size(), 1, 10000);
        if (failure.isEmpty()) {
            QCOMPARE(shared.size(), 1);
            QCOMPARE(shared.first().first().toString(), service);
        } else {
            QCOMPARE(failed.size(), 1);
            QCOMPARE(failed.first().first().toString(), service);
            const auto reported = failed.first().at(1).value<SharePicker::Failure>();
            // The enumerator's name is compared, not its number, so the rows can spell the failure
            // out. A value outside the enum has no name and would match none of them.
            QCOMPARE(QString::fromLatin1(QMetaEnum::fromType<SharePicker::Failure>().valueToKey(int(reported))),
                     failure);
        }
        // One outcome only.
        QTest::qWait(200);
        QCOMPARE(shared.size() + failed.size(), 1);
    }

    // A tool still running once the watch is over has started a program (a mail client) that may run
    // for hours: that counts as shared, and the picker going away leaves it running.
    void aToolStillRunningHasShared() {
        FakeTools tools;
        QTemporaryDir scratch;
        const QString mark = scratch.filePath(QStringLiteral("ended"));
        // The division drops a part of a second, which the first sleep makes up for: a watch of
        // 2500 ms would give 1 + 2 = 3 seconds, still longer than the watch. The mark file appears
        // only if the script runs to its end.
        QVERIFY(tools.add(QStringLiteral("xdg-email"),
                          "/bin/sleep 1; /bin/sleep " +
                              QByteArray::number(DesktopSharePicker::watchMilliseconds / 1000) + "; /bin/touch '" +
                              QFile::encodeName(mark) + "'"));
        auto picker = std::make_unique<DesktopSharePicker>(QVariantList{QStringLiteral("hello")});
        QSignalSpy shared(picker.get(), &SharePicker::didShare);
        QSignalSpy failed(picker.get(), &SharePicker::didFailToShare);
        QWindow window;
        window.setGeometry(100, 100, 300, 200);
        window.show();
        picker->show(&window, QRect(150, 100, 1, 1));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu && !menu->actions().isEmpty());
        menu->actions().first()->trigger();
        menu->close();
        QTRY_COMPARE_WITH_TIMEOUT(shared.size(), 1, DesktopSharePicker::watchMilliseconds + 5000);
        QCOMPARE(failed.size(), 0);
        // Destroying the picker must not take the running tool with it. The script still has up to
        // about a second to go, and the mark proves that it got there.
        picker.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 10000);
    }

    void commandsKeepEachValueWhole() {
        // Quotes, blanks, a semicolon and $HOME would each change a command line put together for
        // a shell. As a list of arguments, the path stays one element, unaltered.
        const QString awkward = QStringLiteral("/tmp/it's a \"file\"; rm -rf $HOME.txt");
        const QVariantList items{QUrl::fromLocalFile(awkward), QUrl(QStringLiteral("https://example.com/?a=1&b=2"))};
        // Opening takes one command for each item. A local file is passed as its plain path and a
        // web address as its full text, with the & kept.
        const QList<QStringList> open{{QStringLiteral("xdg-open"), awkward},
                                      {QStringLiteral("xdg-open"), QStringLiteral("https://example.com/?a=1&b=2")}};
        QCOMPARE(DesktopSharePicker::commands(QStringLiteral("open"), items), open);
        QCOMPARE(DesktopSharePicker::commands(QStringLiteral("email"), items).first().first(),
                 QStringLiteral("xdg-email"));
    }
};

QUILLFEN_TEST(DesktopSharePickerTest)
#include "DesktopSharePickerTest.moc"
