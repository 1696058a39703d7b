// A browser profile's History database, from which the Browser Links panel takes the titles of open pages. The
// seed is the browser's own file with the same rows in smaller pages.
#include "FuzzSupport.h"
#include "Platform/X11/ChromiumHistoryTitles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QString> urls{QStringLiteral("http://127.0.0.1:8766/alpha.html"),
                              QStringLiteral("http://127.0.0.1:8766/beta.html"),
                              QStringLiteral("https://example.com/")};
    const QHash<QString, QString> titles = ChromiumHistoryTitles::lookUp(fuzzBytes(data, size), urls);
    for (auto it = titles.cbegin(); it != titles.cend(); ++it) {
        fuzzCheck(urls.contains(it.key()) && !it.value().isEmpty(), "a title belongs to an address asked for");
    }
    return 0;
}
