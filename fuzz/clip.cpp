// One clip's JSON, as the store and pinboards hold it.
#include "FuzzSupport.h"
#include "Models/ClipItem.h"

#include <QJsonDocument>
#include <QJsonObject>

// Reads a clip from the input, builds its display and search texts, then checks that writing and
// reading it back preserves it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument document = QJsonDocument::fromJson(fuzzBytes(data, size));
    // Bytes that are no JSON object give an empty object here.
    const auto clip = ClipItem::fromJson(document.object());
    if (!clip) {
        return 0;
    }
    (void)clip->displayTitle();
    (void)clip->searchableText();
    const auto again = ClipItem::fromJson(clip->toJson());
    fuzzCheck(again && *again == *clip && again->sameContent(*clip), "a written clip decodes to itself");
    return 0;
}
