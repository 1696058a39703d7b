// store.json: a decoded snapshot writes a document that decodes to the same snapshot.
#include "FuzzSupport.h"
#include "Store/ClipboardStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto snapshot = ClipboardStore::Snapshot::fromJson(fuzzBytes(data, size));
    if (!snapshot) {
        return 0;
    }
    const auto again = ClipboardStore::Snapshot::fromJson(snapshot->toJson());
    fuzzCheck(again.has_value(), "a written snapshot decodes");
    fuzzCheck(again->history == snapshot->history, "history survives a round trip");
    fuzzCheck(again->retentionPrunedRecordNames == snapshot->retentionPrunedRecordNames, "names survive");
    return 0;
}
