#include "Util/HtmlImportProcess.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

Q_IMPORT_QML_PLUGIN(QuillfenPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // The benchmarks live apart from the program, whose helper is found beside it.
    HtmlImportProcess::setProgram(QStringLiteral(QUILLFEN_HTML_IMPORT_PROGRAM));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
