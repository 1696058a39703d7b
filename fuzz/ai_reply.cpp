// The body of a 2xx answer from a chat-completions service.
#include "AI/AIChatClient.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const AIChatResult result = AIChatClient::answerFrom(fuzzBytes(data, size));
    if (const auto* answer = std::get_if<QString>(&result)) {
        fuzzCheck(!answer->trimmed().isEmpty(), "an answer has text");
    }
    return 0;
}
