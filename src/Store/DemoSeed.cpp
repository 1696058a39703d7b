/*
 * Fills the store with a fixed set of sample clips and marks it as a demo store, which keeps it
 * away from the sync folder. The samples live in a constant table as ages and plain strings;
 * seeding turns each into a clip and passes it to addCaptured, then selects the first.
 */
#include "Store/ClipboardStore.h"

#include <array>

namespace {

// One sample row. A null text, colour or file URL means that the clip leaves that field unset.
struct DemoSample {
    ClipType type;
    double secondsAgo;
    const char16_t* text;
    const char* colorHex;
    const char* fileURL;
    const char* sourceBundleID;
    const char* sourceAppName;
};

// Newest first, as the history shows them afterwards. Sources are desktop-file ids of common
// Linux applications.
const std::array<DemoSample, 8> demoSamples{{
    {ClipType::text, 12,
     u"Quillfen \u6D4B\u8BD5\u7247\u6BB5\uFF1A\u70B9\u51FB\u5361\u7247\u5373\u53EF\u7C98\u8D34\u3002", nullptr, nullptr,
     "org.gnome.TextEditor", "Text Editor"},
    {ClipType::link, 90, u"https://en.cppreference.com/w/cpp/language/coroutines", nullptr, nullptr, "firefox",
     "Firefox"},
    {ClipType::text, 340,
     u"paste.cpp: In function \u2018void paste(const ClipItem&)\u2019:\n"
     u"paste.cpp:12:5: error: \u2018clipboard\u2019 was not declared in this scope\n"
     u"   12 |     clipboard->setText(item.text);\n"
     u"      |     ^~~~~~~~~",
     nullptr, nullptr, "org.gnome.Terminal", "Terminal"},
    {ClipType::color, 600, nullptr, "#5B8DEF", nullptr, "code", "Visual Studio Code"},
    {ClipType::text, 1200, u"hello@example.com", nullptr, nullptr, "thunderbird", "Thunderbird"},
    {ClipType::file, 3600, u"Q3-Report.pdf", nullptr, "file:///home/me/Documents/Q3-Report.pdf", "org.gnome.Nautilus",
     "Files"},
    {ClipType::link, 7200, u"https://www.debian.org/", nullptr, nullptr, "chromium", "Chromium"},
    {ClipType::text, 9000,
     u"\u590D\u5236\u4E4B\u540E\uFF0C\u7EE7\u7EED\u624B\u4E0A\u7684\u4E8B\u3002\u53F3\u952E\u5355\u9879\u6216"
     u"\u6846\u9009\u591A\u9879\uFF0C\u518D\u95EE AI\u3002",
     nullptr, nullptr, "org.kde.kate", "Kate"},
}};

} // namespace

void ClipboardStore::seedDemo() {
    // Set before anything is added: startWatching and setICloudSync both test this flag, and
    // without it sample clips could be written to the shared folder.
    holdsDemoClips = true;
    stopWatching();
    const TimePoint start = now();
    // Walks the table backwards, from the 9000 second sample to the 12 second one, so clips are
    // added in the order of their age.
    for (auto sample = demoSamples.crbegin(); sample != demoSamples.crend(); ++sample) {
        ClipItem clip;
        clip.type = sample->type;
        // All ages count from one start time, so the gaps are exact: the samples at 12 and 90
        // seconds lie 78 seconds apart.
        clip.createdAt = TimePoint{start.secondsSinceReferenceDate - sample->secondsAgo};
        if (sample->text) {
            clip.text = QString::fromUtf16(sample->text);
        }
        if (sample->colorHex) {
            clip.colorHex = QString::fromLatin1(sample->colorHex);
        }
        if (sample->fileURL) {
            clip.fileURLs = {QString::fromLatin1(sample->fileURL)};
        }
        // Set without a null check, unlike the fields above, so each row should name its source; a
        // null would give an empty string, not an unset field.
        clip.sourceBundleID = QString::fromLatin1(sample->sourceBundleID);
        clip.sourceAppName = QString::fromLatin1(sample->sourceAppName);
        addCaptured(clip);
    }
    selectFirst();
}
