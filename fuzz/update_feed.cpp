// The update feed, as fetched before its signature is checked.
#include "FuzzSupport.h"
#include "Updates/UpdateFeed.h"

#include "Util/CappedHttp.h"

// Parses arbitrary bytes as a feed, checks the limits on the items that survive, compares their
// versions in pairs and then looks for an item newer than version 1.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto items = UpdateFeed::parse(fuzzBytes(data, size));
    if (!items) {
        return 0;
    }
    for (const UpdateFeedItem& item : *items) {
        fuzzCheck(!item.version.isEmpty() && item.length > 0 && item.length <= UpdateFeed::maximumArchiveBytes,
                  "an item has a version and a length within the cap");
        fuzzCheck(item.signature.size() == UpdateFeed::signatureBytes, "an item has a whole signature");
        fuzzCheck(item.archiveURL.isValid() && CappedHttp::allowedScheme(item.archiveURL), "an archive is fetchable");
        for (const UpdateFeedItem& other : *items) {
            // The inner loop also pairs an item with itself, where the negated result can match
            // only if the comparison gives 0.
            fuzzCheck(UpdateFeed::compareVersions(item.version, other.version) ==
                          -UpdateFeed::compareVersions(other.version, item.version),
                      "versions compare both ways alike");
        }
    }
    const auto newest = UpdateFeed::newest(*items, QStringLiteral("1"));
    // Finding no newest item is fine, since a feed may hold nothing above version 1.
    fuzzCheck(!newest || UpdateFeed::compareVersions(newest->version, QStringLiteral("1")) > 0, "newest is newer");
    return 0;
}
