#pragma once

#include <QColor>
#include <QString>
#include <QStringView>
#include <optional>

// "#RRGGBB" in upper case, from the colour's sRGB components; opacity is not written. Components
// outside 0...1 are clamped.
QString hexString(const QColor& color);

// Reads "RRGGBB" or "RRGGBBAA", with an optional leading "#" and surrounding white space.
// Anything else gives no colour.
std::optional<QColor> colorFromHex(QStringView text);
