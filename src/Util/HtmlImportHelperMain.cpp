// quillfen-html-import: runs Qt's HTML import for the program, one request at a time, in a process the program can
// end when an import runs past its time (HtmlImportProcess).
#include "Util/HtmlImportProcess.h"
#include "Util/RichText.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(QUILLFEN_VERSION);
        return 0;
    }
    qint64 parent = 0;
    if (argc > 2 && std::strcmp(argv[1], "--parent") == 0) {
        parent = QByteArray(argv[2]).toLongLong();
    }
    // What the importer warns about quotes the document; nothing of it is written anywhere.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The importer reads the desktop's fixed-width font for code, so it needs the fonts of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return HtmlImportProcess::serve(HtmlImportProcess::requestSocket, parent, &RichText::fromCheckedHTML);
}
