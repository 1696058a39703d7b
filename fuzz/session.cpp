// A browser's session file, as the Browser Links panel reads it from the profile folder. The corpus holds logs of
// tens of thousands of records: reading one must stay well inside the per-input time limit.
#include "FuzzSupport.h"
#include "Platform/X11/SnssSessionReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto windows = SnssSessionReader::parse(fuzzBytes(data, size));
    if (!windows) {
        return 0;
    }
    for (const BrowserSessionWindow& window : *windows) {
        fuzzCheck(!window.tabs.isEmpty(), "a window shown has a page");
    }
    return 0;
}
