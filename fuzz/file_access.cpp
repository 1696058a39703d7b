// file-access.json: the bookmarks by path.
#include "FuzzSupport.h"
#include "Util/FileAccessStore.h"

#include <QJsonDocument>
#include <QJsonObject>

// Decodes the input as bookmarks, ends quietly if it is refused, and otherwise requires that
// encoding and decoding them again gives an equal value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bookmarks = FileAccessStore::decode(fuzzBytes(data, size));
    if (!bookmarks) {
        return 0;
    }
    const auto again = FileAccessStore::decode(FileAccessStore::encode(*bookmarks));
    fuzzCheck(again && *again == *bookmarks, "written bookmarks decode to themselves");
    return 0;
}
