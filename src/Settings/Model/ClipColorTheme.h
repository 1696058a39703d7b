#pragma once

#include <QList>
#include <optional>

// How clip cards are coloured. The raw value is what the settings store.
enum class ClipColorTheme { default_ = 0, vibrant = 1, accentShades = 2 };

namespace ClipColorThemes {

const QList<ClipColorTheme>& all();
inline int rawValue(ClipColorTheme theme) {
    return static_cast<int>(theme);
}
std::optional<ClipColorTheme> fromRawValue(int rawValue);

} // namespace ClipColorThemes
