// The settings' shortcut JSON and what the settings do with a decoded shortcut.
#include "FuzzSupport.h"
#include "Settings/Model/BarAIShortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto shortcut = BarAIShortcut::fromJson(fuzzBytes(data, size));
    if (!shortcut) {
        return 0;
    }
    (void)shortcut->validationMessage(BarAIShortcut{BarAIShortcut::returnKey, BarAIShortcut::commandMask});
    const auto again = BarAIShortcut::fromJson(shortcut->toJson());
    fuzzCheck(again && *again == *shortcut, "a written shortcut decodes to itself");
    return 0;
}
