/*
 * Drives a share session through a scripted picker and checks when the file lease ends, when the
 * finish callback runs and what the user is told. The fixture moves the picker into the session
 * but keeps a raw pointer, through which tests dismiss it or report a service's outcome; callbacks
 * write to shared counters that the tests then read. The order under test is choice, outcome,
 * alert if it failed, then release and finish. Later tests turn to the desktop picker itself:
 * which services it offers, what its menu shows and how it builds mail arguments.
 */
#include "Util/FileShareSession.h"
#include "Platform/Offline/RecordingSharePicker.h"
#include "Platform/X11/DesktopSharePicker.h"
#include "Support/TestRegistry.h"
#include "Util/FileAccessLease.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tallies written by the session's callbacks. It is held by shared_ptr and captured by copy, so a
// callback that runs during teardown still has somewhere to write.
struct Counts {
    int stopped = 0;
    int finished = 0;
    // The alerts shown, message and informative text, and whether the lease was still held then.
    QList<QStringList> alerts;
    // Each alert overwrites this, so it describes the latest one only.
    bool leaseHeldAtAlert = false;
};

// The session owns the picker once constructed, so `picker` is only borrowed. `counts` comes first
// because the constructor's lambdas copy it.
struct Fixture {
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
    RecordingSharePicker* picker = nullptr;
    std::unique_ptr<FileShareSession> session;

    explicit Fixture(bool withLease = true) {
        auto recording = std::make_unique<RecordingSharePicker>(QVariantList{QUrl(QStringLiteral("file:///a.txt"))});
        // Taken before the move below, which leaves `recording` empty.
        picker = recording.get();
        std::shared_ptr<FileAccessLease> lease;
        if (withLease) {
            // The local handle dies with the constructor, so from then on `stopped` shows what the
            // session does with the lease, not the fixture.
            lease = std::make_shared<FileAccessLease>(QList<QUrl>{QUrl(QStringLiteral("file:///a.txt"))},
                                                      [counts = counts] { ++counts->stopped; });
        }
        // The items are read through `picker`, so the call does not depend on where the move sits
        // in the argument list.
        session = std::make_unique<FileShareSession>(
            picker->items(), lease, [counts = counts] { ++counts->finished; }, std::move(recording));
        session->setAlert([counts = counts](const QString& message, const QString& informative) {
            counts->alerts.append({message, informative});
            // Must be worked out while the alert is showing: by the time a test looks, both
            // counters have normally risen and the order could no longer be told.
            counts->leaseHeldAtAlert = counts->stopped == 0 && counts->finished == 0;
        });
    }
};

} // namespace

class FileShareSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dismissingEndsTheLeaseAndFinishesOnce() {
        Fixture fixture;
        // Building the session must not end the lease; otherwise the count of 1 below would prove
        // nothing about dismissal.
        QCOMPARE(fixture.counts->stopped, 0);
        fixture.picker->dismiss();
        QCOMPARE(fixture.counts->stopped, 1);
        QCOMPARE(fixture.counts->finished, 1);
        QVERIFY(fixture.session->isFinished());
        // A service reporting later changes nothing.
        fixture.picker->share(QStringLiteral("email"));
        fixture.picker->fail(QStringLiteral("email"));
        QCOMPARE(fixture.counts->stopped, 1);
        QCOMPARE(fixture.counts->finished, 1);
        // The late failure is the case that could have raised an alert after the session had
        // ended.
        QVERIFY(fixture.counts->alerts.isEmpty());
    }

    void choosingAServiceWaitsForItsOutcome_data() {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("shared") << true;
        QTest::newRow("failed") << false;
    }

    void choosingAServiceWaitsForItsOutcome() {
        QFETCH(bool, succeeds);
        Fixture fixture;
        fixture.picker->choose(QStringLiteral("open"));
        // Choosing only starts the service, which may still need the files, so neither counter may
        // move until it reports an outcome.
        QCOMPARE(fixture.counts->stopped, 0);
        QCOMPARE(fixture.counts->finished, 0);
        if (succeeds) {
            fixture.picker->share(QStringLiteral("open"));
        } else {
            fixture.picker->fail(QStringLiteral("open"), SharePicker::Failure::noApplication);
        }
        QCOMPARE(fixture.counts->stopped, 1);
        QCOMPARE(fixture.counts->finished, 1);
        // The picker closing after the outcome is a second reason to end; the finish count must
        // stay at 1.
        fixture.picker->dismiss();
        QCOMPARE(fixture.counts->finished, 1);
    }

    // A service that fails is told, naming it, before the session lets go of the files and the bar.
    void aFailedServiceIsTold_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<SharePicker::Failure>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("informative");
        // The service is given by its identifier, "email", while the message shows its title,
        // “Email”. QTest stores these plain literals as QString, decoding them as UTF-8, which the
        // curly quotes rely on.
        QTest::newRow("no mail program") << "email" << SharePicker::Failure::noApplication
                                         << "Sharing with “Email” Failed"
                                         << "No application on this computer is set up for it. Set one up, then "
                                            "try again.";
        QTest::newRow("tool missing") << "open" << SharePicker::Failure::notStarted << "Sharing with “Open” Failed"
                                      << "The desktop tool it needs could not be started.";
        QTest::newRow("tool failed") << "email" << SharePicker::Failure::failed << "Sharing with “Email” Failed"
                                     << "The application it uses reported a failure.";
    }
    void aFailedServiceIsTold() {
        QFETCH(QString, service);
        QFETCH(SharePicker::Failure, failure);
        QFETCH(QString, message);
        QFETCH(QString, informative);
        Fixture fixture;
        fixture.picker->choose(service);
        fixture.picker->fail(service, failure);
        // Comparing the whole list also proves that exactly one alert was shown.
        QCOMPARE(fixture.counts->alerts, (QList<QStringList>{{message, informative}}));
        QVERIFY(fixture.counts->leaseHeldAtAlert);
        QCOMPARE(fixture.counts->finished, 1);
        QCOMPARE(fixture.counts->stopped, 1);
    }

    void aSharedServiceTellsNothing() {
        Fixture fixture;
        fixture.picker->choose(QStringLiteral("email"));
        fixture.picker->share(QStringLiteral("email"));
        QVERIFY(fixture.counts->alerts.isEmpty());
        QCOMPARE(fixture.counts->finished, 1);
    }

    void sessionWithoutLeaseStillFinishes() {
        // Passing false leaves the lease pointer null, which the session has to accept.
        Fixture fixture(false);
        fixture.picker->dismiss();
        QCOMPARE(fixture.counts->finished, 1);
    }

    // Destroying the session gives the files back but does not call the owner, who already knows
    // because it did the dropping.
    void droppedSessionEndsItsLeaseWithoutFinishing() {
        Fixture fixture;
        fixture.session.reset();
        QCOMPARE(fixture.counts->stopped, 1);
        QCOMPARE(fixture.counts->finished, 0);
    }

    // The finish callback destroys the session while the picker's dismiss() is still on the call
    // stack. The picker must therefore outlive its session for a moment and be deleted later, from
    // the event queue.
    void ownerMayDropTheSessionWhenItFinishes() {
        auto counts = std::make_shared<Counts>();
        auto recording = std::make_unique<RecordingSharePicker>(QVariantList{QStringLiteral("text")});
        QPointer<RecordingSharePicker> picker = recording.get();
        // Declared empty before it is assigned, so that the callback can capture it by reference.
        std::unique_ptr<FileShareSession> owner;
        owner = std::make_unique<FileShareSession>(
            QVariantList{}, nullptr,
            [&owner, counts] {
                // Counted before the reset, because the session being destroyed may take this
                // closure and its captures with it.
                ++counts->finished;
                owner.reset();
            },
            std::move(recording));
        picker->dismiss();
        QVERIFY(!owner);
        QCOMPARE(counts->finished, 1);
        // QPointer turns null when its object is deleted, so this shows the picker is still alive
        // after its session has gone.
        QVERIFY(picker);
        // The test does not go back to an event loop here, so the pending deletion is delivered by
        // hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!picker);
    }

    void pickerIsShownAtTheCentreOfTheView() {
        Fixture fixture;
        QQuickWindow window;
        QQuickItem item(window.contentItem());
        item.setPosition(QPointF(10, 20));
        item.setSize(QSizeF(100, 50));
        fixture.session->show(&item);
        QCOMPARE(fixture.picker->showCount(), 1);
        QCOMPARE(fixture.picker->window(), &window);
        // The anchor is one pixel at the item's centre in window coordinates: 10 + 100 / 2 = 60
        // and 20 + 50 / 2 = 45.
        QCOMPARE(fixture.picker->anchor(), QRect(60, 45, 1, 1));
    }

    // Files and web addresses can be opened or mailed, while text can only be mailed. The lists
    // are compared in order, so "open" has to come before "email".
    void desktopServices_data() {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<bool>("emailAvailable");
        QTest::addColumn<QStringList>("services");
        const QVariant file = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"));
        const QVariant web = QUrl(QStringLiteral("https://example.com/"));
        const QVariant text = QStringLiteral("hello");
        const QStringList both{QStringLiteral("open"), QStringLiteral("email")};
        QTest::newRow("files") << QVariantList{file, file} << true << both;
        QTest::newRow("files without xdg-email") << QVariantList{file} << false << QStringList{QStringLiteral("open")};
        QTest::newRow("web page") << QVariantList{web} << true << both;
        QTest::newRow("text") << QVariantList{text} << true << QStringList{QStringLiteral("email")};
        QTest::newRow("text without xdg-email") << QVariantList{text} << false << QStringList{};
        QTest::newRow("empty text") << QVariantList{QString()} << true << QStringList{};
        QTest::newRow("nothing") << QVariantList{} << true << QStringList{};
    }

    void desktopServices() {
        QFETCH(QVariantList, items);
        QFETCH(bool, emailAvailable);
        QFETCH(QStringList, services);
        // Mail availability is passed in, so these rows do not depend on what the machine has
        // installed.
        QCOMPARE(DesktopSharePicker::services(items, emailAvailable), services);
    }

    void desktopPickerAlwaysOpens_data() {
        QTest::addColumn<QVariantList>("items");
        QTest::addColumn<bool>("emailInstalled");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("usable");
        const QVariant file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
        const QVariant text = QStringLiteral("hello");
        const QString none = QStringLiteral("No Sharing Service Available");
        // With no service to offer, the menu holds one disabled entry that says so.
        QTest::newRow("text without xdg-email") << QVariantList{text} << false << QStringList{none} << false;
        QTest::newRow("text with xdg-email")
            << QVariantList{text} << true << QStringList{QStringLiteral("Email")} << true;
        QTest::newRow("file without xdg-email")
            << QVariantList{file} << false << QStringList{QStringLiteral("Open")} << true;
    }

    // Where nothing can take the items the picker still opens and says so; closing it ends the session.
    void desktopPickerAlwaysOpens() {
        QFETCH(QVariantList, items);
        QFETCH(bool, emailInstalled);
        QFETCH(QStringList, entries);
        QFETCH(bool, usable);
        // This directory becomes the whole PATH, so a real xdg-email on the machine cannot affect
        // the rows that expect none.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        if (emailInstalled) {
            QFile program(bin.filePath(QStringLiteral("xdg-email")));
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
            program.close();
            // A lookup on PATH only accepts executable files, so the stub needs the execute bit.
            QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        // Replaced before the picker is built and kept until it has been shown, so a lookup at
        // either point sees only the stub directory.
        qputenv("PATH", QFile::encodeName(bin.path()));
        auto finished = std::make_shared<int>(0);
        FileShareSession session(
            items, nullptr, [finished] { ++*finished; }, std::make_unique<DesktopSharePicker>(items));
        QWindow window;
        window.setGeometry(100, 100, 300, 200);
        window.show();
        session.show(&window, QRectF(0, 0, 300, 200));
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // later tests with the changed PATH.
        qputenv("PATH", path);

        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList shown;
        bool anyEnabled = false;
        for (QAction* entry : menu->actions()) {
            shown.append(entry->text());
            anyEnabled = anyEnabled || entry->isEnabled();
        }
        QCOMPARE(shown, entries);
        QCOMPARE(anyEnabled, usable);

        menu->close();
        // Waits with the event loop running, since the end of the session may arrive after close()
        // has returned.
        QTRY_COMPARE(*finished, 1);
        QVERIFY(session.isFinished());
    }

    void emailArgumentsKeepEachValueWhole() {
        // Quotes, spaces, a semicolon and a dollar sign would be split or expanded by a shell;
        // here the path must come out as one unchanged list element.
        const QString awkward = QStringLiteral("/tmp/it's a \"file\"; rm -rf $HOME.txt");
        const QVariantList items{QUrl::fromLocalFile(awkward), QStringLiteral("line one\nline two"),
                                 QUrl(QStringLiteral("https://example.com/?a=1&b=2")),
                                 QUrl::fromLocalFile(QStringLiteral("/tmp/second.pdf"))};
        // Each file gets its own --attach, in item order, even though text stands between the two.
        // The text and the web address are joined by a line break into a single --body at the end.
        const QStringList expected{
            QStringLiteral("--attach"), awkward,
            QStringLiteral("--attach"), QStringLiteral("/tmp/second.pdf"),
            QStringLiteral("--body"),   QStringLiteral("line one\nline two\nhttps://example.com/?a=1&b=2")};
        QCOMPARE(DesktopSharePicker::emailArguments(items), expected);
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file
// rather than a header.
QUILLFEN_TEST(FileShareSessionTest)
#include "FileShareSessionTest.moc"
