/*
 * Gives each source application a colour in one of two ways. The default and vibrant themes share
 * a palette index, which paletteIndex() looks up in a lazily loaded map or assigns and writes back
 * to the user defaults. The accent theme stores nothing: it hashes the identifier to a row of
 * shadeTable and applies that row's offsets to the accent colour. Because indices are stored and
 * rows are computed from a hash, the order of the palette and of the table must stay the same for
 * applications to keep their colours.
 */
#include "UI/Theme/SourceColor.h"

#include "Models/HexColor.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

namespace {

// shared() and setShared() both work on this one slot; putting null in it makes the next shared()
// build a new instance. Replacing the instance destroys the old one, so references to it must not
// be kept.
std::unique_ptr<SourceColor>& sharedInstance() {
    static std::unique_ptr<SourceColor> instance;
    return instance;
}

struct ShadeOffsets {
    double hue;
    double saturation;
    double brightness;
};

// Offsets on a 0 to 1 scale. Brightness rises from row to row, while hue and saturation offsets
// alternate in sign to set neighbouring shades further apart.
constexpr ShadeOffsets shadeTable[SourceColor::shadeCount] = {
    {-0.055, +0.08, -0.34}, {+0.04, -0.08, -0.27},  {-0.025, +0.10, -0.19}, {+0.02, -0.10, -0.11},
    {-0.01, +0.06, -0.03},  {+0.01, -0.05, +0.05},  {-0.02, +0.10, +0.13},  {+0.025, -0.10, +0.21},
    {-0.04, +0.04, +0.29},  {+0.055, -0.14, +0.35},
};

// Doubles, booleans and strings are refused, even if they could be converted to a number.
bool isIntegerType(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Hue of a grey is undefined in Qt (-1); treat it as 0 like other colour systems do.
double hueOf(const QColor& color) {
    return std::max(0.0, static_cast<double>(color.hsvHueF()));
}

} // namespace

SourceColor::SourceColor(std::shared_ptr<UserDefaults> defaults) : defaults(std::move(defaults)) {}

SourceColor& SourceColor::shared() {
    auto& instance = sharedInstance();
    if (!instance) {
        instance = std::make_unique<SourceColor>(Platform::services().userDefaults);
    }
    return *instance;
}

void SourceColor::setShared(std::unique_ptr<SourceColor> replacement) {
    sharedInstance() = std::move(replacement);
}

const QList<QColor>& SourceColor::palette() {
    static const QList<QColor> colors = [] {
        const double rgb[paletteSize][3] = {
            {0.85, 0.66, 0.22}, {0.34, 0.56, 0.82}, {0.72, 0.38, 0.58}, {0.27, 0.62, 0.55},
            {0.80, 0.40, 0.34}, {0.45, 0.40, 0.74}, {0.49, 0.62, 0.30}, {0.84, 0.52, 0.27},
            {0.30, 0.49, 0.74}, {0.62, 0.42, 0.30}, {0.74, 0.36, 0.42}, {0.40, 0.55, 0.62},
        };
        QList<QColor> list;
        for (const auto& c : rgb) {
            list.append(QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2])));
        }
        return list;
    }();
    return colors;
}

const QList<QColor>& SourceColor::vibrantPalette() {
    static const QList<QColor> colors = [] {
        QList<QColor> list;
        for (const QColor& base : palette()) {
            // Both limits matter: the first palette colour has saturation 0.74, which gives 0.80
            // and is raised to 0.92, while its value 0.85 becomes 0.765 and stays within range.
            const double s = std::min(std::max(base.hsvSaturationF() * 1.08, 0.92), 0.99);
            const double b = std::min(std::max(base.valueF() * 0.9, 0.68), 0.9);
            list.append(QColor::fromHsvF(float(hueOf(base)), float(s), float(b)).toRgb());
        }
        return list;
    }();
    return colors;
}

const QHash<QString, int>& SourceColor::map() {
    if (!loadedMap) {
        // An empty map is set before reading, so missing or unusable data counts as loaded and is
        // not read again.
        loadedMap.emplace();
        const QVariant stored = defaults ? defaults->value(mapKey) : QVariant();
        if (stored.typeId() == QMetaType::QVariantMap) {
            const QVariantMap entries = stored.toMap();
            QHash<QString, int> read;
            bool valid = true;
            for (auto it = entries.constBegin(); it != entries.constEnd() && valid; ++it) {
                // One entry of another type discards the whole stored map. The remainder is taken
                // before narrowing to int, so 14 becomes 2; -1 stays negative until paletteIndex()
                // wraps it to 11.
                valid = isIntegerType(it.value());
                read.insert(it.key(), int(it.value().toLongLong() % paletteSize));
            }
            if (valid) {
                *loadedMap = read;
            }
        }
    }
    return *loadedMap;
}

int SourceColor::paletteIndex(const std::optional<QString>& bundleID) {
    // Clips without an identifier share the first colour and take no place in the map.
    if (!bundleID || bundleID->isEmpty()) {
        return 0;
    }
    const QHash<QString, int>& current = map();
    if (const auto it = current.constFind(*bundleID); it != current.constEnd()) {
        // Stored values outside 0-11 come only from outside the program; a negative one wraps too.
        return ((it.value() % paletteSize) + paletteSize) % paletteSize;
    }
    // The index comes from the number of known applications, so it must be computed before the
    // insert. The thirteenth finds 12 entries and starts again at 0.
    const int index = int(current.size() % paletteSize);
    loadedMap->insert(*bundleID, index);
    if (defaults) {
        // The whole map is written out on each new assignment, since it is stored under a single
        // key.
        QVariantMap out;
        for (auto it = loadedMap->constBegin(); it != loadedMap->constEnd(); ++it) {
            out.insert(it.key(), it.value());
        }
        defaults->setValue(mapKey, out);
    }
    return index;
}

QColor SourceColor::color(const std::optional<QString>& bundleID, ClipColorTheme theme, const QString& accentHex) {
    switch (theme) {
    case ClipColorTheme::vibrant:
        return vibrantPalette().at(paletteIndex(bundleID));
    case ClipColorTheme::accentShades:
        // Clips without an identifier all hash the same word and so share one shade.
        return accentShade(bundleID && !bundleID->isEmpty() ? *bundleID : QStringLiteral("unknown"), accentHex);
    case ClipColorTheme::default_:
        break;
    }
    return palette().at(paletteIndex(bundleID));
}

int SourceColor::stableIndex(const QString& text, int count) {
    quint64 hash = 0x14650FB0739D0383ULL;
    for (const char byte : text.toUtf8()) {
        // Going through unsigned char keeps bytes above 127 from being sign-extended into the
        // upper bits where char is signed, which would change the result between platforms.
        hash ^= static_cast<quint64>(static_cast<unsigned char>(byte));
        hash *= 0x100000001B3ULL;
    }
    return int(hash % static_cast<quint64>(std::max(count, 1)));
}

SourceColor::HSB SourceColor::accentBaseHSB(const QString& accentHex) {
    // Only the latest accent is remembered, keyed by its text; text that is not a colour is
    // remembered with the fallback's values.
    if (accentMemo && accentMemo->first == accentHex) {
        return accentMemo->second;
    }
    const QColor color = colorFromHex(accentHex).value_or(*colorFromHex(QString(defaultAccentHex)));
    const HSB hsb{hueOf(color), color.hsvSaturationF(), color.valueF()};
    accentMemo.emplace(accentHex, hsb);
    return hsb;
}

// The row must be from 0 to shadeCount - 1; it is not checked here.
QColor SourceColor::shade(const HSB& base, int row) {
    const ShadeOffsets& d = shadeTable[row];
    // Adding 1 before the remainder keeps the hue from going negative, which fromHsvF() rejects:
    // 0.03 in row 0 gives 0.975, and in row 9 it gives 0.085.
    const double hue = std::fmod(base.hue + d.hue + 1.0, 1.0);
    const double saturation = std::min(std::max(base.saturation + d.saturation, 0.60), 0.98);
    // Limiting the base first keeps the dark-to-light range for very dark or bright accents:
    // brightness 1.0 counts as 0.76, giving 0.42 in row 0 and, after the upper limit, 0.98 in row
    // 9.
    const double limited = std::clamp(base.brightness, 0.66, 0.76);
    const double brightness = std::min(std::max(limited + d.brightness, 0.32), 0.98);
    return QColor::fromHsvF(float(hue), float(saturation), float(brightness)).toRgb();
}

QList<QColor> SourceColor::accentShades(const QString& accentHex) {
    const HSB base = accentBaseHSB(accentHex);
    QList<QColor> shades;
    for (int row = 0; row < shadeCount; ++row) {
        shades.append(shade(base, row));
    }
    return shades;
}

QColor SourceColor::accentShade(const QString& bundleID, const QString& accentHex) {
    // The row depends on the identifier alone, so changing the accent recolours an application
    // without moving it to another row; different applications can share a row.
    return shade(accentBaseHSB(accentHex), stableIndex(bundleID, shadeCount));
}
