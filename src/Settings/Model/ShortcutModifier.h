#pragma once

#include <QList>
#include <QString>
#include <optional>

// One modifier key as offered for quick paste. Its identity is its Carbon mask.
enum class ShortcutModifier { command, option, control, shift };

namespace ShortcutModifiers {

const QList<ShortcutModifier>& all();
int carbonValue(ShortcutModifier modifier);
// Exactly one modifier's mask; a sum of masks gives nothing.
std::optional<ShortcutModifier> fromCarbonValue(int carbonValue);
// The Linux name of the key in the interface language: Ctrl, Alt, Super, Shift.
QString title(ShortcutModifier modifier);

} // namespace ShortcutModifiers
