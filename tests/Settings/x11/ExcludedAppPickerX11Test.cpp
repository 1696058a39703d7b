#include "Settings/x11/SettingsWindowDriver.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

using namespace SettingsWindowDriver;

namespace {

// The applications listed, by identifier, those of this test only (the system's are listed too).
QString listed() {
    ExcludedAppPickerModel* model = pickerModel();
    QStringList ids;
    for (int row = 0; model && row < model->rowCount(); ++row) {
        const QString id = model->index(row).data(ExcludedAppPickerModel::IdRole).toString();
        if (id.startsWith(QLatin1String("org.example."))) {
            ids.append(id.mid(12));
        }
    }
    return ids.join(QLatin1Char(','));
}

QString current() {
    ExcludedAppPickerModel* model = pickerModel();
    return model && model->currentRow() >= 0
               ? model->index(model->currentRow()).data(ExcludedAppPickerModel::IdRole).toString().mid(12)
               : QString();
}

QString excluded() {
    QStringList ids;
    for (const QString& id : Settings::shared().ignoredSourceAppBundleIDs()) {
        ids.append(id.startsWith(QLatin1String("org.example.")) ? id.mid(12) : id);
    }
    return ids.join(QLatin1Char(','));
}

} // namespace

// "Add App…" in the Privacy pane: a window of the installed applications that is driven from the
// keyboard the way a user drives it. Typing narrows it, Up and Down choose, Return excludes the
// chosen application, Escape closes it and the settings window has the keyboard again.
class ExcludedAppPickerX11Test : public QObject {
    Q_OBJECT
private:
    // Runs the steps of a row: click:<path> clicks an item of the settings window, pick:<path> one of
    // the picker, type:<text> types into whatever has the keyboard, anything else is a key.
    void perform(const QString& steps) {
        for (const QString& token : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString kind = token.section(QLatin1Char(':'), 0, 0);
            const QString rest = token.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("click")) {
                QVERIFY2(clickItem(rest), qPrintable(token));
            } else if (kind == QLatin1String("pick")) {
                QVERIFY2(pickerWindow() && clickItem(rest, QStringLiteral("1"), pickerWindow()), qPrintable(token));
            } else if (kind == QLatin1String("type")) {
                QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), rest}));
            } else {
                QVERIFY(pressKeys(token));
            }
            QTest::qWait(300);
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(startProgram());
        // Installed after the start: the picker reads the folders each time it opens.
        const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/");
        for (const char* name : {"ZephyrNotes", "ZephyrSketch", "QuinceMail"}) {
            const QString id = QString::fromLatin1(name);
            writeFile(folder + QStringLiteral("org.example.") + id + QStringLiteral(".desktop"),
                      "[Desktop Entry]\nType=Application\nExec=true\nName=" + id.toUtf8() + "\n");
        }
        Settings::shared().setIgnoredSourceAppBundleIDs({});
    }

    void cleanupTestCase() {
        if (QQuickWindow* window = pickerWindow()) {
            window->close();
        }
        if (QQuickWindow* window = shownWindow()) {
            window->close();
        }
        // The tests after these start from no exclusions.
        Settings::shared().setIgnoredSourceAppBundleIDs({});
    }

    // After each row: whether the picker is up with the keyboard (else the settings window has it),
    // the test's applications it lists ("*" for any) and the one chosen, and the excluded list.
    void keyboardDrivesThePicker_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        const auto row = [](const char* name, const char* steps, bool open, const char* rows, const char* chosen,
                            const char* stored) { QTest::newRow(name) << steps << open << rows << chosen << stored; };
        row("Add App… opens it", "click:addApp", true, "QuinceMail,ZephyrNotes,ZephyrSketch", "*", "");
        row("typing narrows it", "type:zeph", true, "ZephyrNotes,ZephyrSketch", "ZephyrNotes", "");
        row("Down chooses the next", "Down", true, "ZephyrNotes,ZephyrSketch", "ZephyrSketch", "");
        row("Return adds it and stays", "Return", true, "ZephyrNotes,ZephyrSketch", "ZephyrSketch", "ZephyrSketch");
        row("Up, Return adds the other", "Up Return", true, "ZephyrNotes,ZephyrSketch", "ZephyrNotes",
            "ZephyrNotes,ZephyrSketch");
        row("Return on an excluded one adds nothing", "Down Return", true, "ZephyrNotes,ZephyrSketch", "ZephyrSketch",
            "ZephyrNotes,ZephyrSketch");
        row("Escape closes it", "Escape", false, "", "", "ZephyrNotes,ZephyrSketch");
        row("reopened with an empty search", "click:addApp", true, "QuinceMail,ZephyrNotes,ZephyrSketch", "*",
            "ZephyrNotes,ZephyrSketch");
        row("no match", "type:qqqzzz", true, "", "", "ZephyrNotes,ZephyrSketch");
        row("Backspace widens it again", "BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace type:quince",
            true, "QuinceMail", "QuinceMail", "ZephyrNotes,ZephyrSketch");
        row("Add button", "pick:pickerAdd", true, "QuinceMail", "QuinceMail", "QuinceMail,ZephyrNotes,ZephyrSketch");
        row("Done closes it", "pick:pickerDone", false, "", "", "QuinceMail,ZephyrNotes,ZephyrSketch");
        row("Escape right after opening", "click:addApp Escape", false, "", "", "QuinceMail,ZephyrNotes,ZephyrSketch");
    }
    void keyboardDrivesThePicker() {
        QFETCH(QString, steps);
        QFETCH(bool, open);
        QFETCH(QString, rows);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        if (!shownWindow()) {
            AppController::shared().showSettings(SettingsTab::privacy);
            QVERIFY(waitFor([] { return shownWindow() && shownWindow()->isActive(); }));
            QTest::qWait(400);
        }
        if (shownTitle() != QLatin1String("Privacy")) {
            QVERIFY(clickItem(QStringLiteral("pane-privacy")));
            QVERIFY(waitFor([] { return shownTitle() == QLatin1String("Privacy"); }));
        }
        perform(steps);
        if (QTest::currentTestFailed()) {
            return;
        }
        if (open) {
            QVERIFY2(waitFor([] { return pickerWindow() && pickerWindow()->isActive(); }),
                     "the picker has no keyboard");
            QVERIFY2(waitFor([] { return !pickerModel()->isLoading(); }), "the applications were never read");
            QVERIFY2(waitFor([&] { return listed() == rows; }), qPrintable(listed()));
            if (chosen != QLatin1String("*")) {
                QCOMPARE(current(), chosen);
            }
            QCOMPARE(pickerModel()->emptyText().isEmpty(), !rows.isEmpty());
        } else {
            QVERIFY2(waitFor([] { return !pickerWindow(); }), "the picker is still up");
            QVERIFY2(waitFor([] { return shownWindow() && shownWindow()->isActive(); }),
                     "the settings window did not get the keyboard back");
        }
        QVERIFY2(waitFor([&] { return excluded() == stored; }), qPrintable(excluded()));
    }
};

QUILLFEN_TEST(ExcludedAppPickerX11Test)
#include "ExcludedAppPickerX11Test.moc"
