#pragma once

#include <QColor>

// A colour with one value for the light and one for the dark appearance.
struct AdaptiveColor {
    QColor light;
    QColor dark;

    QColor resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }

    bool operator==(const AdaptiveColor&) const = default;
};
