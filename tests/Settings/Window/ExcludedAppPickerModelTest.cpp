#include "Settings/Window/ExcludedAppPickerModel.h"
#include "Platform/X11/DesktopWorkspace.h"
#include "Settings/Window/SettingsPaneHarness.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The applications of the picker as shown, one "id name" per row.
QStringList rows(const ExcludedAppPickerModel& model) {
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex at = model.index(row);
        shown.append(at.data(ExcludedAppPickerModel::IdRole).toString() + QLatin1Char(' ') +
                     at.data(ExcludedAppPickerModel::NameRole).toString());
    }
    return shown;
}

// Waits for the list read for the latest opening.
bool read(ExcludedAppPickerModel& model) {
    return QTest::qWaitFor([&model] { return !model.isLoading(); }, 5000);
}

} // namespace

// "Add App…" offers the installed applications of the XDG folders by name, narrowed by a search,
// and excludes the one chosen with the keyboard, as the desktop names them in the user's language.
class ExcludedAppPickerModelTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SettingsPaneHarness> panes;
    QTemporaryDir userApps;
    QTemporaryDir systemApps;
    std::unique_ptr<DesktopWorkspace> workspace;

    // What the program reads: the folders of this workspace, on a worker thread.
    ExcludedAppPickerModel::Source desktop(const QLocale& locale) {
        return [at = workspace.get(), locale] { return at->installedApplications(locale); };
    }

private Q_SLOTS:
    void initTestCase() {
        const QString user = userApps.path() + QLatin1Char('/');
        const QString system = systemApps.path() + QLatin1Char('/');
        // The same application in both folders: the user's copy wins and it is offered once.
        writeFile(system + QStringLiteral("org.example.Editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=System Editor\nName[ja]=システムエディター\n");
        writeFile(user + QStringLiteral("org.example.Editor.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Text Editor\nName[ja]=テキストエディター\n"
                  "Name[de]=Texteditor\nIcon=accessories-text-editor\n");
        writeFile(system + QStringLiteral("org.example.Terminal.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Terminal\nName[ja_JP]=端末\n");
        writeFile(system + QStringLiteral("firefox.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Firefox Web Browser\n");
        writeFile(system + QStringLiteral("org.example.Notes.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Notes\n");
        writeFile(system + QStringLiteral("kde/okular.desktop"), "[Desktop Entry]\nType=Application\nName=Okular\n");
        // Not offered: kept out of the menus, removed by the user, not an application, the program.
        writeFile(system + QStringLiteral("org.example.Helper.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
        writeFile(system + QStringLiteral("org.example.Gone.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Gone\n");
        writeFile(user + QStringLiteral("org.example.Gone.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
        writeFile(system + QStringLiteral("org.example.Site.desktop"),
                  "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
        writeFile(system + QStringLiteral("org.example.Quillfen.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Quillfen\n");
        workspace = std::make_unique<DesktopWorkspace>(QStringList{userApps.path(), systemApps.path()});
    }
    void cleanupTestCase() { workspace.reset(); }

    void init() {
        panes = std::make_unique<SettingsPaneHarness>();
        panes->environment().ownApplicationID = [] { return QStringLiteral("org.example.Quillfen"); };
    }
    void cleanup() { panes.reset(); }

    void offersEachApplicationOnceByItsName_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English") << "en_US"
                                 << QStringList{"firefox Firefox Web Browser", "org.example.Notes Notes",
                                                "kde-okular Okular", "org.example.Terminal Terminal",
                                                "org.example.Editor Text Editor"};
        QTest::newRow("Japanese, by language and by country")
            << "ja_JP"
            << QStringList{"firefox Firefox Web Browser", "org.example.Notes Notes", "kde-okular Okular",
                           "org.example.Editor テキストエディター", "org.example.Terminal 端末"};
        QTest::newRow("German") << "de_DE"
                                << QStringList{"firefox Firefox Web Browser", "org.example.Notes Notes",
                                               "kde-okular Okular", "org.example.Terminal Terminal",
                                               "org.example.Editor Texteditor"};
    }
    void offersEachApplicationOnceByItsName() {
        QFETCH(QString, locale);
        QFETCH(QStringList, expected);
        // The read waits for the test, so that the list is seen loading however fast the folders are.
        QSemaphore gate;
        ExcludedAppPickerModel model(panes->settings(), [read = desktop(QLocale(locale)), &gate] {
            gate.acquire();
            return read();
        });
        model.reload();
        QVERIFY(model.isLoading());
        gate.release();
        QVERIFY(read(model));
        QCOMPARE(rows(model), expected);
        QCOMPARE(model.index(0).data(ExcludedAppPickerModel::IconRole).toString(),
                 QStringLiteral("image://appicon/firefox"));
    }

    void searchNarrowsTheList_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("part of a name, any case") << "EDIT" << QStringList{"org.example.Editor"};
        // Names that start with it, then names with a word that does, then the rest.
        QTest::newRow("names starting with it first")
            << "te" << QStringList{"org.example.Terminal", "org.example.Editor", "org.example.Notes"};
        QTest::newRow("a later word") << "browser" << QStringList{"firefox"};
        QTest::newRow("words in any order") << "browser  firefox" << QStringList{"firefox"};
        QTest::newRow("the identifier") << "kde" << QStringList{"kde-okular"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void searchNarrowsTheList() {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        ExcludedAppPickerModel model(panes->settings(), desktop(QLocale(QStringLiteral("en_US"))));
        model.reload();
        QVERIFY(read(model));
        model.setSearchText(search);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row) {
            shown.append(model.index(row).data(ExcludedAppPickerModel::IdRole).toString());
        }
        QCOMPARE(shown, ids);
        QCOMPARE(model.currentRow(), ids.isEmpty() ? -1 : 0);
        QCOMPARE(model.emptyText(), ids.isEmpty() ? QStringLiteral("No matches for “zzz”") : QString());
    }

    // Up and Down choose within the list; Return excludes the chosen application, which stays listed
    // but marked and cannot be added twice; a new search starts on the first one not yet excluded.
    void keysChooseAndReturnAdds() {
        ExcludedAppPickerModel model(panes->settings(), desktop(QLocale(QStringLiteral("en_US"))));
        model.reload();
        QVERIFY(read(model));
        QCOMPARE(model.currentRow(), 0);
        model.moveSelection(-1);
        QCOMPARE(model.currentRow(), 0);
        model.moveSelection(2);
        QCOMPARE(model.currentRow(), 2);
        QVERIFY(model.addCurrent());
        QCOMPARE(panes->settings().ignoredSourceAppBundleIDs(), QStringList{QStringLiteral("kde-okular")});
        QVERIFY(model.index(2).data(ExcludedAppPickerModel::ExcludedRole).toBool());
        QVERIFY(!model.canAdd());
        QVERIFY(!model.addCurrent());
        model.moveSelection(99);
        QCOMPARE(model.currentRow(), 4);
        QVERIFY(model.addCurrent());
        QVERIFY(model.addRow(0));
        // Kept in plain order, as the list has always been stored.
        QCOMPARE(panes->settings().ignoredSourceAppBundleIDs(),
                 (QStringList{QStringLiteral("firefox"), QStringLiteral("kde-okular"),
                              QStringLiteral("org.example.Editor")}));

        // Okular, then Firefox Web Browser (both excluded), Notes, Text Editor.
        model.setSearchText(QStringLiteral("o"));
        QCOMPARE(model.currentRow(), 2);
        QCOMPARE(model.index(2).data(ExcludedAppPickerModel::IdRole).toString(), QStringLiteral("org.example.Notes"));
        // Removed in the pane meanwhile: no longer marked.
        panes->settings().removeIgnoredSourceApp(QStringLiteral("kde-okular"));
        QVERIFY(!model.index(0).data(ExcludedAppPickerModel::ExcludedRole).toBool());
    }

    // A list read for an earlier opening that arrives late never replaces the newer one, and reading
    // never blocks the main thread.
    void aLateListIsDropped() {
        QSemaphore release;
        QAtomicInt calls = 0;
        QAtomicInt firstDone = 0;
        std::atomic<QThread*> readOn = nullptr;
        ExcludedAppPickerModel model(panes->settings(), [&] {
            readOn = QThread::currentThread();
            if (calls.fetchAndAddOrdered(1) == 0) {
                release.acquire();
                firstDone = 1;
                return QList<InstalledApplication>{{QStringLiteral("old"), QStringLiteral("Old"), QString()}};
            }
            return QList<InstalledApplication>{{QStringLiteral("new"), QStringLiteral("New"), QString()}};
        });
        model.reload();
        QVERIFY(QTest::qWaitFor([&] { return calls.loadAcquire() == 1; }, 5000));
        model.reload();
        QVERIFY(QTest::qWaitFor([&] { return model.rowCount() == 1; }, 5000));
        QVERIFY(readOn.load() != QThread::currentThread());
        release.release();
        QVERIFY(QTest::qWaitFor([&] { return firstDone.loadAcquire() == 1; }, 5000));
        QTest::qWait(100);
        QCOMPARE(rows(model), QStringList{QStringLiteral("new New")});
        QVERIFY(!model.isLoading());
    }

    void noApplicationsSaysSo() {
        ExcludedAppPickerModel model(panes->settings(), [] { return QList<InstalledApplication>(); });
        QCOMPARE(model.emptyText(), QString());
        model.reload();
        QVERIFY(read(model));
        QCOMPARE(model.emptyText(), QStringLiteral("No applications found"));
        QVERIFY(!model.addCurrent());
    }
};

QUILLFEN_TEST(ExcludedAppPickerModelTest)
#include "ExcludedAppPickerModelTest.moc"
