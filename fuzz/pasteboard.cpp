// The file list and colour another application offers on the clipboard, read as capture reads them.
#include "FuzzSupport.h"
#include "Platform/Offline/MemoryPasteboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    MemoryPasteboard pasteboard;
    pasteboard.copyFromElsewhere({{Pasteboard::uriListType, bytes}, {Pasteboard::colorType, bytes}});
    const QList<QUrl> files = pasteboard.fileURLs();
    for (const QUrl& url : files) {
        fuzzCheck(url.isLocalFile(), "only local files are taken");
        // A file clip keeps the address fully encoded and reads it back strictly.
        const QUrl stored(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        fuzzCheck(stored.isValid() && stored.toLocalFile() == url.toLocalFile(), "a stored file address reads back");
    }
    // Pasting writes the list again; Qt may respell an odd fragment, but every file must stay the same.
    const QList<QUrl> written = Pasteboard::decodeURIList(Pasteboard::encodeURIList(files));
    fuzzCheck(written.size() == files.size(), "a written list keeps every file");
    for (qsizetype i = 0; i < files.size(); ++i) {
        fuzzCheck(written[i].toLocalFile() == files[i].toLocalFile(), "a written list names the same files");
    }
    if (const auto color = pasteboard.color()) {
        fuzzCheck(Pasteboard::encodeColor(*color) == bytes, "a colour writes back its bytes");
    }
    return 0;
}
