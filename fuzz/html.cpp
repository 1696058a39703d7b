// The HTML import: the size check before it, then Qt's import, which must finish well within its time-out: an input
// that passes the check and still keeps the import busy that long is a crash.
#include "FuzzSupport.h"
#include "Util/HtmlImportLimits.h"
#include "Util/RichText.h"

#include <chrono>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzMakeGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray html = fuzzBytes(data, size);
    (void)HtmlImportLimits::withinLimits(QString::fromUtf8(html));
    constexpr std::chrono::seconds deadline(5);
    const FuzzDeadline guard(deadline, "the HTML import");
    (void)RichText::fromHTML(html, deadline);
    return 0;
}
