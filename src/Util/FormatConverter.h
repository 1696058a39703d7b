#pragma once

#include "Models/ClipItem.h"
#include "Util/AttributedText.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

// Turns a clip's rich text (its HTML, else its RTF) into the two converted paste formats: RTF cleaned down to
// the system font with only emphasis, decoration and links, and Markdown. The clip's kind plays no part; a clip
// without rich data, or whose data cannot be read, converts to nothing and the caller pastes plain text instead.
namespace FormatConverter {

// Rich data larger than this is never parsed. The conversions may run on any thread; a paste runs them on its worker.
inline constexpr qsizetype sizeLimit = 1'000'000;
inline constexpr std::chrono::milliseconds htmlLoadTimeout{2000};

// The desktop's font family, which cleaned RTF is set in. Main thread.
QString systemFamily();
std::optional<QByteArray> cleanedRTF(const ClipItem& clip, const QString& family);
// In the desktop's font family. Main thread.
std::optional<QByteArray> cleanedRTF(const ClipItem& clip);
// The same cleaned text as HTML, with no font named, so that it takes the size and face of where it goes.
std::optional<QByteArray> cleanedHTML(const ClipItem& clip);
std::optional<QString> markdown(const ClipItem& clip);

// The HTML document of the clip's RTF, for the programs that read HTML and not RTF; none when the RTF is missing,
// over the limit or unreadable.
std::optional<QByteArray> htmlOfRTF(const ClipItem& clip);

// True when `data` is present, not empty and at most sizeLimit bytes long. A clip is convertible when this holds
// for its HTML or its RTF data.
bool withinLimit(const std::optional<QByteArray>& data);

// The clip's rich text: its HTML when that is within the limit and imports, else its RTF when that is within the
// limit and reads.
std::optional<AttributedText> attributed(const ClipItem& clip);

} // namespace FormatConverter
