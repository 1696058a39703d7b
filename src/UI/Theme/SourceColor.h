#pragma once

#include "Settings/Model/ClipColorTheme.h"

#include <QColor>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class UserDefaults;

// The colours that mark a clip's source application: a twelve-colour palette handed out in order
// of first appearance (remembered under "appColorMap"), its vibrant variant, and shades of the
// user's accent colour picked by a stable hash of the application's identifier.
class SourceColor {
public:
    static constexpr QLatin1StringView mapKey{"appColorMap"};
    static constexpr QLatin1StringView defaultAccentHex{"#FF7D60"};
    static constexpr int paletteSize = 12;
    static constexpr int shadeCount = 10;

    // Reads "appColorMap" on first use of the map, not before.
    explicit SourceColor(std::shared_ptr<UserDefaults> defaults);

    // Made on first use over the platform's user defaults.
    static SourceColor& shared();
    // Tests only: replaces the shared instance.
    static void setShared(std::unique_ptr<SourceColor> replacement);

    static const QList<QColor>& palette();
    static const QList<QColor>& vibrantPalette();

    // The source colour of a clip under the given card colour theme. Asking for the default or
    // vibrant colour of an application not seen before assigns it the next palette index.
    QColor color(const std::optional<QString>& bundleID, ClipColorTheme theme, const QString& accentHex);
    // The ten shades of an accent colour, in table order; a text that is not a colour counts as #FF7D60.
    QList<QColor> accentShades(const QString& accentHex);

    // The application colour map as it stands (read from the user defaults when first needed).
    const QHash<QString, int>& map();

    // 64-bit FNV-1a over the UTF-8 bytes, from the start value 0x14650FB0739D0383, modulo count (at least 1).
    static int stableIndex(const QString& text, int count);

private:
    struct HSB {
        double hue = 0;
        double saturation = 0;
        double brightness = 0;
    };

    int paletteIndex(const std::optional<QString>& bundleID);
    HSB accentBaseHSB(const QString& accentHex);
    QColor accentShade(const QString& bundleID, const QString& accentHex);
    static QColor shade(const HSB& base, int row);

    std::shared_ptr<UserDefaults> defaults;
    std::optional<QHash<QString, int>> loadedMap;
    std::optional<std::pair<QString, HSB>> accentMemo;
};
