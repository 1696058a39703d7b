// The file list, colour and password-manager hint another application offers on the clipboard, read as capture reads
// them.
#include "FuzzSupport.h"
#include "Platform/FileBookmarks.h"
#include "Platform/Offline/MemoryPasteboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    MemoryPasteboard pasteboard;
    pasteboard.copyFromElsewhere({{Pasteboard::uriListType, bytes}, {Pasteboard::colorType, bytes}});
    const QList<QUrl> files = pasteboard.fileURLs();
    for (const QUrl& url : files) {
        fuzzCheck(url.isLocalFile(), "only local files are taken");
        // A file clip keeps the address fully encoded and reads it back strictly, to the same bytes. (Qt's own
        // decoding may not: it reads a percent-encoded noncharacter as replacement characters.)
        const QUrl stored(url.toString(QUrl::FullyEncoded), QUrl::StrictMode);
        fuzzCheck(stored.isValid() && FileBookmarks::nativePath(stored) == FileBookmarks::nativePath(url),
                  "a stored file address reads back");
        // The file is looked up by the bytes the address names, and a path found there names the same bytes again.
        if (const auto path = FileBookmarks::nativePath(stored)) {
            fuzzCheck(FileBookmarks::nativePath(FileBookmarks::fileURL(*path)) == path, "a file keeps its bytes");
        }
    }
    // Pasting writes the list again; Qt may respell an odd fragment, but every file must stay the same.
    const QList<QUrl> written = Pasteboard::decodeURIList(Pasteboard::encodeURIList(files));
    fuzzCheck(written.size() == files.size(), "a written list keeps every file");
    for (qsizetype i = 0; i < files.size(); ++i) {
        fuzzCheck(FileBookmarks::nativePath(written[i]) == FileBookmarks::nativePath(files[i]),
                  "a written list names the same files");
    }
    // The same bytes as the hint: C-string and UTF-16 spellings never turn a secret into content that is kept.
    MemoryPasteboard hinted;
    hinted.copyFromElsewhere({{Pasteboard::plainTextType, "hunter2"}, {Pasteboard::passwordManagerHintType, bytes}});
    const bool secret = hinted.isConcealed();
    fuzzCheck(!bytes.toLower().contains("secret") || secret, "a hint saying secret conceals");
    QByteArray utf16;
    for (const char c : bytes) {
        utf16.append(c).append('\0');
    }
    fuzzCheck(!secret || (Pasteboard::hintSaysSecret(bytes + '\0') && Pasteboard::hintSaysSecret("\xff\xfe" + utf16)),
              "a hint's spelling does not change its meaning");
    if (const auto color = pasteboard.color()) {
        fuzzCheck(Pasteboard::encodeColor(*color) == bytes, "a colour writes back its bytes");
    }
    return 0;
}
