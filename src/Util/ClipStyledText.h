#pragma once

#include "Models/ClipItem.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The formatted text of a rich-text clip as its card and the preview show it: styled markup of its HTML, else its
// RTF (RichText::toStyledMarkup). Reading HTML can take a while, so load() reads it off the main thread, and keeps
// the markup of the clips shown lately.
namespace ClipStyledText {

// The markup of the clip's text, cut after `graphemeLimit` user-perceived characters (none: all of it); none for a
// clip of another kind, or whose rich data is missing or unreadable. A cut text is a card's, whose headings are kept
// small. Any thread.
std::optional<QString> make(const ClipItem& clip, std::optional<int> graphemeLimit);

// make() on a worker; `done` runs on the main thread with the result, at once when it is known, and never once
// `context` is gone.
void load(const ClipItem& clip, std::optional<int> graphemeLimit, QObject* context,
          std::function<void(const std::optional<QString>&)> done);

} // namespace ClipStyledText
