// One pinboard's JSON with its clips.
#include "Models/Pinboard.h"
#include "FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

// Feeds arbitrary bytes to the pinboard decoder and, when it accepts them, checks that encoding
// and decoding again gives an equal value; rejected input simply ends the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    const auto pinboard = Pinboard::fromJson(document.object());
    if (!pinboard) {
        return 0;
    }
    const auto again = Pinboard::fromJson(pinboard->toJson());
    fuzzCheck(again && *again == *pinboard, "a written pinboard decodes to itself");
    return 0;
}
