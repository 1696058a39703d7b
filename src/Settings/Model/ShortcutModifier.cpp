/*
 * Ties the four modifier keys to their Carbon masks and to their titles in the interface language.
 * The reverse lookup tries each entry of all() against carbonValue, so a new modifier needs a
 * place in that list as well as in both switches.
 */
#include "Settings/Model/ShortcutModifier.h"

#include "Language/Localization.h"

namespace ShortcutModifiers {

const QList<ShortcutModifier>& all() {
    static const QList<ShortcutModifier> cases{ShortcutModifier::command, ShortcutModifier::option,
                                               ShortcutModifier::control, ShortcutModifier::shift};
    return cases;
}

// Each mask is a single, different bit, so masks can be added without losing which keys they hold.
int carbonValue(ShortcutModifier modifier) {
    switch (modifier) {
    case ShortcutModifier::command:
        return 256;
    case ShortcutModifier::option:
        return 2048;
    case ShortcutModifier::control:
        return 4096;
    case ShortcutModifier::shift:
        return 512;
    }
    return 0;
}

std::optional<ShortcutModifier> fromCarbonValue(int value) {
    // Only an exact match counts: 4096 gives control, but 768, which is 256 + 512, gives nothing.
    for (const ShortcutModifier modifier : all()) {
        if (carbonValue(modifier) == value) {
            return modifier;
        }
    }
    return std::nullopt;
}

QString title(ShortcutModifier modifier) {
    // Keyed by the macOS names; the English table gives the Linux keys Ctrl, Alt and Super.
    switch (modifier) {
    case ShortcutModifier::command:
        return localized(QStringLiteral("Command"));
    case ShortcutModifier::option:
        return localized(QStringLiteral("Option"));
    case ShortcutModifier::control:
        return localized(QStringLiteral("Control"));
    case ShortcutModifier::shift:
        return localized(QStringLiteral("Shift"));
    }
    return {};
}

} // namespace ShortcutModifiers
