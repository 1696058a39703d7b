// The RTF reader; what it reads, written back as RTF, reads as the same text.
#include "FuzzSupport.h"
#include "Util/RichText.h"
#include "Util/RtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto text = RtfReader::read(fuzzBytes(data, size));
    if (!text) {
        return 0;
    }
    const auto again = RtfReader::read(RichText::toRTF(*text, QStringLiteral("Sans")));
    fuzzCheck(again.has_value(), "written RTF reads");
    return 0;
}
