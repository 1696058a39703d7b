// The HTML import: the size check before it, then Qt's import within its time-out.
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
    (void)RichText::fromHTML(html, std::chrono::seconds(5));
    return 0;
}
