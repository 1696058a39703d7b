// public-configuration.json: the catalogue cache, read when the store is made. A cache that is taken is valid and
// not from the future; one that is refused leaves the bundled catalogue.
#include "Catalogue/PublicConfigurationStore.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PublicCloudSettings settings{QStringLiteral("iCloud.fuzz"), QStringLiteral("Production"),
                                              QStringLiteral("token"), QUrl(QStringLiteral("https://example.com/"))};
    static const QDateTime now(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    const PublicConfigurationStore store(
        settings, fuzzFile("public-configuration.json", fuzzBytes(data, size)), [] { return now; },
        []() -> QCoro::Task<PublicFetchResult> { co_return PublicFetchResult{}; });
    if (!store.lastUpdated()) {
        fuzzCheck(store.value() == PublicConfiguration::bundled(), "a refused cache leaves the bundled catalogue");
        return 0;
    }
    fuzzCheck(*store.lastUpdated() <= now, "a cache taken is not from the future");
    fuzzCheck(!store.value().validate() && store.value().revision >= 1, "a cache taken is valid");
    const auto again = PublicConfiguration::fromJson(store.value().toJson());
    fuzzCheck(again && *again == store.value(), "a catalogue taken writes itself back");
    (void)store.value().visibleProducts(QStringLiteral("quillfen"));
    return 0;
}
