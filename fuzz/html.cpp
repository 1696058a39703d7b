// The HTML import: the check before it, then Qt's import of what the check lets through, which must finish well within
// the time the program gives it (the helper that runs it is ended then): an input that passes the check and still
// keeps the import busy that long is a crash. The helper's answers are read by the program as untrusted bytes too.
#include "FuzzSupport.h"
#include "Util/HtmlImportLimits.h"
#include "Util/HtmlImportProcess.h"
#include "Util/RichText.h"

#include <chrono>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzMakeGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)HtmlImportProcess::decode(bytes);
    const QString html = QString::fromUtf8(bytes);
    if (!HtmlImportLimits::withinLimits(html)) {
        return 0;
    }
    const FuzzDeadline guard(std::chrono::seconds(5), "the HTML import");
    (void)RichText::fromCheckedHTML(html);
    return 0;
}
