/*
 * Runs the registered test classes one after another in a single process and folds their results
 * into one exit code. Static registrars fill the registry before main starts, so main only has to
 * prepare the application and the settings shared by the whole run, filter the entries, and hand
 * each remaining one to QtTest.
 */
#include "Support/TestRegistry.h"
#include "UI/Theme/ControlsStyle.h"
#include "Util/HtmlImportProcess.h"

#include <QApplication>
#include <QQmlExtensionPlugin>
#include <QStandardPaths>
#include <QTest>

Q_IMPORT_QML_PLUGIN(QuillfenPlugin)

std::vector<TestRegistry::Entry>& TestRegistry::entries() {
    // Created on first use, so registrars in other source files can add entries during static
    // initialisation, whatever order those files are initialised in.
    static std::vector<Entry> all;
    return all;
}

// Usage: tst_<folder> [ClassName] [QtTest options...]
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillfen"));
    QStandardPaths::setTestModeEnabled(true);
    ControlsStyle::use();
    // The test lives apart from the program, whose helper is found beside it.
    HtmlImportProcess::setProgram(QStringLiteral(QUILLFEN_HTML_IMPORT_PROGRAM));

    QStringList args = app.arguments();
    QString only;
    // The class name is taken out of the arguments because QtTest would read it as the name of a
    // test function.
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        only = args.takeAt(1);
    }
    int failures = 0;
    int ran = 0;
    for (const auto& entry : TestRegistry::entries()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name)) {
            continue;
        }
        if (entry.onlyByName && only.isEmpty()) {
            qInfo("%s left out: runs alone, when named", entry.name);
            // Counts as run, so naming a keyring class without a keyring ends with 0 instead of
            // "no test class matched".
            ++ran;
            continue;
        }
        if (entry.needsKeyring && qgetenv("QUILLFEN_TEST_KEYRING") != "running") {
            qInfo("%s left out: needs a keyring on the private bus (run-isolated.sh --keyring)", entry.name);
            ++ran;
            continue;
        }
        auto test = entry.make();
        failures += QTest::qExec(test.get(), args);
        ++ran;
    }
    if (ran == 0) {
        qWarning("no test class matched");
        return 1;
    }
    // Failures collapse to 1 because a process status keeps only eight bits: 256 failures passed
    // on as they are would read as 0.
    return failures == 0 ? 0 : 1;
}
