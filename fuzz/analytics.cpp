// device-analytics.json: a decoded state writes a document that decodes to the same state.
#include "Analytics/DeviceAnalyticsState.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto state = DeviceAnalyticsState::decode(fuzzBytes(data, size));
    if (!state) {
        return 0;
    }
    const auto again = DeviceAnalyticsState::decode(state->encode());
    fuzzCheck(again && *again == *state, "a written state decodes to itself");
    return 0;
}
