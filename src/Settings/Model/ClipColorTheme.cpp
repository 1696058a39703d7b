/*
 * Lists the colour themes and turns stored integers back into them; the bounds check relies on raw
 * values running from 0 without gaps.
 */
#include "Settings/Model/ClipColorTheme.h"

namespace ClipColorThemes {

const QList<ClipColorTheme>& all() {
    static const QList<ClipColorTheme> cases{ClipColorTheme::default_, ClipColorTheme::vibrant,
                                             ClipColorTheme::accentShades};
    return cases;
}

std::optional<ClipColorTheme> fromRawValue(int value) {
    if (value < 0 || value >= all().size()) {
        return std::nullopt;
    }
    return static_cast<ClipColorTheme>(value);
}

} // namespace ClipColorThemes
