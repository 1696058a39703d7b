/*
 * Converts between colours and hexadecimal text. Writing drops opacity, so a colour read from
 * eight digits and written again keeps only its first six.
 */
#include "Models/HexColor.h"

#include <algorithm>
#include <cmath>

namespace {

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

// Maps 0...1 to 0...255: 0.5 gives 127.5, which rounds to 128, and 1.2 gives 306, which is clamped
// to 255.
int byteOf(float component) {
    // lround rounds halves away from zero.
    return static_cast<int>(std::clamp(std::lround(static_cast<double>(component) * 255.0), 0L, 255L));
}

} // namespace

QString hexString(const QColor& color) {
    // An extended colour is not converted, so components outside 0...1 reach the clamp in byteOf.
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    float red = 0;
    float green = 0;
    float blue = 0;
    rgb.getRgbF(&red, &green, &blue);
    return QStringLiteral("#%1%2%3")
        .arg(byteOf(red), 2, 16, QLatin1Char('0'))
        .arg(byteOf(green), 2, 16, QLatin1Char('0'))
        .arg(byteOf(blue), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> colorFromHex(QStringView text) {
    QStringView hex = text.trimmed();
    if (hex.startsWith(u'#')) {
        hex = hex.sliced(1);
    }
    if (hex.isEmpty()) {
        return std::nullopt;
    }
    // The length decides the layout, counting a sign; only zero may carry a minus.
    const qsizetype length = hex.size();
    // With the sign counted, "+12345" has length six and reads as 01 23 45, while "+123456" has
    // seven and is refused.
    if (length != 6 && length != 8) {
        return std::nullopt;
    }
    QStringView digits = hex;
    bool negative = false;
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        digits = digits.sliced(1);
    }
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = hexDigitValue(c.unicode());
        if (digit < 0) {
            return std::nullopt;
        }
        // Each digit adds four bits; at most eight digits arrive here, so the value fits in 32
        // bits.
        value = (value << 4) | static_cast<quint64>(digit);
    }
    if (negative && value != 0) {
        return std::nullopt;
    }
    if (length == 6) {
        return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    }
    // Opacity is the lowest byte: in "11223380" it is 0x80, or 128.
    return QColor::fromRgb(int((value >> 24) & 0xFF), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF),
                           int(value & 0xFF));
}
