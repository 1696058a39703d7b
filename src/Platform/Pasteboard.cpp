/*
 * Turns the raw bytes that data() returns for a type into text, file URLs, a colour or the
 * concealed flag, and converts URL lists and colours to and from bytes. An absent type gives
 * nullopt, an empty list or, for the flag, false.
 */
#include "Pasteboard.h"

#include <QRgba64>
#include <array>
#include <cstring>

std::optional<QString> Pasteboard::string(const QString& mimeType) const {
    const auto bytes = data(mimeType);
    if (!bytes) {
        return std::nullopt;
    }
    return QString::fromUtf8(*bytes);
}

QList<QUrl> Pasteboard::fileURLs() const {
    const auto bytes = data(uriListType);
    if (!bytes) {
        return {};
    }
    QList<QUrl> files = decodeURIList(*bytes);
    // Web links are dropped here, since decodeURIList() keeps any valid absolute URL.
    files.removeIf([](const QUrl& url) { return !url.isLocalFile(); });
    return files;
}

std::optional<QColor> Pasteboard::color() const {
    const auto bytes = data(colorType);
    return bytes ? decodeColor(*bytes) : std::nullopt;
}

bool Pasteboard::isConcealed() const {
    if (hasType(concealedType)) {
        return true;
    }
    const auto hint = string(passwordManagerHintType);
    // Trimmed, so a hint that ends in a newline still matches.
    return hint && hint->trimmed() == QLatin1String("secret");
}

QByteArray Pasteboard::encodeURIList(const QList<QUrl>& urls) {
    QByteArray list;
    for (const QUrl& url : urls) {
        list += url.toEncoded() + "\r\n";
    }
    return list;
}

QList<QUrl> Pasteboard::decodeURIList(const QByteArray& data) {
    QList<QUrl> urls;
    for (const QByteArray& line : data.split('\n')) {
        // Splitting at LF and trimming accepts both CRLF and bare LF endings. A line that starts
        // with # is a comment in a URI list.
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty() || entry.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(entry, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative()) {
            urls.append(url);
        }
    }
    return urls;
}

QByteArray Pasteboard::encodeColor(const QColor& color) {
    // toRgb() comes first so that a colour held as HSV or CMYK is converted too. The result is
    // four 16-bit channels in native byte order, 8 bytes in all: opaque red is FFFF, 0000, 0000,
    // FFFF.
    const QRgba64 rgba = color.toRgb().rgba64();
    const std::array<quint16, 4> channels{rgba.red(), rgba.green(), rgba.blue(), rgba.alpha()};
    QByteArray bytes(sizeof(channels), Qt::Uninitialized);
    std::memcpy(bytes.data(), channels.data(), sizeof(channels));
    return bytes;
}

std::optional<QColor> Pasteboard::decodeColor(const QByteArray& data) {
    std::array<quint16, 4> channels{};
    // Any size but 8 bytes is refused, since the copy below would read past the end of a shorter
    // array.
    if (data.size() != qsizetype(sizeof(channels))) {
        return std::nullopt;
    }
    std::memcpy(channels.data(), data.constData(), sizeof(channels));
    return QColor(QRgba64::fromRgba64(channels[0], channels[1], channels[2], channels[3]));
}
