/*
 * Derives from a clip's fields what the rest of the program shows, pastes, searches and compares.
 * Each kind of clip draws on its own field, so most methods branch on the type, and the helpers
 * above them cut titles and decode file URLs. Two comparisons exist side by side: sameContent()
 * looks only at what makes a clip a duplicate, while operator== covers the stored fields but not
 * the revision.
 */
#include "Models/ClipItem.h"

#include "Language/Localization.h"
#include "Models/UnicodeText.h"
#include "Models/UuidText.h"

#include <QUrl>
#include <atomic>

namespace {

constexpr int titleLength = 60;

// The cluster must not be empty, as front() needs a character. Checking the first code unit is
// enough for a CR LF pair, which forms one cluster.
bool isLineBreak(QStringView cluster) {
    switch (cluster.front().unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The first 60 characters of the first non-empty line, or none when every line is empty.
std::optional<QString> firstLineTitle(QStringView text) {
    // Counting grapheme clusters keeps an emoji or an accented letter whole at the cut. For
    // "\n\nHello\nWorld" two breaks are skipped, start is 2, end grows to 7 and the title is
    // "Hello". A line of spaces is not empty and is used.
    UnicodeText::Graphemes graphemes(text);
    QStringView cluster = graphemes.next();
    while (!cluster.isEmpty() && isLineBreak(cluster)) {
        cluster = graphemes.next();
    }
    if (cluster.isEmpty()) {
        return std::nullopt;
    }
    // Clusters are views into the text, so the pointer difference is the offset in UTF-16 units.
    const qsizetype start = cluster.data() - text.data();
    qsizetype end = start;
    for (int count = 0; count < titleLength && !cluster.isEmpty() && !isLineBreak(cluster); ++count) {
        end += cluster.size();
        cluster = graphemes.next();
    }
    return text.sliced(start, end - start).toString();
}

std::optional<QUrl> parsedUrl(const QString& text) {
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// The path, percent escapes decoded as the name's UTF-8 bytes (Qt's own decoding reads a noncharacter as
// replacement characters), without a trailing slash except for the root.
QString decodedPath(const QUrl& url) {
    // The fully encoded path is pure ASCII, so toLatin1() loses nothing. "/home/a%20b/" becomes
    // "/home/a b".
    QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

QString lastPathComponent(const QUrl& url) {
    const QString path = decodedPath(url);
    // The root has no name after its slash and would otherwise give an empty string.
    if (path == QLatin1String("/")) {
        return path;
    }
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString ClipItem::displayTitle() const {
    // An empty custom title counts as none, so clearing the title brings the derived one back.
    if (customTitle && !customTitle->isEmpty()) {
        return *customTitle;
    }
    switch (type) {
    case ClipType::link: {
        if (!text) {
            return localized(QStringLiteral("Link"));
        }
        // Trimming is for parsing only. Text that is no valid URL, or one without a host such as a
        // "mailto:" link, is shown whole as it was copied.
        const auto url = parsedUrl(text->trimmed());
        if (url && !url->host().isEmpty()) {
            return url->host();
        }
        return *text;
    }
    case ClipType::image:
        return localized(QStringLiteral("Image"));
    case ClipType::file: {
        const auto url = fileURLs.isEmpty() ? std::nullopt : parsedUrl(fileURLs.first());
        return url ? lastPathComponent(*url) : localized(QStringLiteral("File"));
    }
    case ClipType::color:
        return colorHex ? *colorHex : localized(QStringLiteral("Color"));
    case ClipType::text:
    case ClipType::richText:
        break;
    }
    // A clip without text passes an empty view, gets no title and so falls back to the label of
    // its kind.
    const auto title = firstLineTitle(text ? QStringView(*text) : QStringView());
    return title ? *title : label(type);
}

std::optional<QString> ClipItem::plainText() const {
    switch (type) {
    case ClipType::text:
    case ClipType::richText:
    case ClipType::link:
        return text;
    case ClipType::image:
        return std::nullopt;
    case ClipType::color:
        return colorHex;
    case ClipType::file: {
        if (fileURLs.isEmpty()) {
            return std::nullopt;
        }
        QStringList paths;
        paths.reserve(fileURLs.size());
        for (const QString& element : fileURLs) {
            const auto url = parsedUrl(element);
            // An element that does not parse is kept as written, so there is one line per file, in
            // the clip's order.
            paths.append(url ? decodedPath(*url) : element);
        }
        return paths.join(QLatin1Char('\n'));
    }
    }
    return std::nullopt;
}

QString ClipItem::searchableText() const {
    QStringList parts;
    for (const auto* field : {&customTitle, &text, &ocrText, &sourceAppName}) {
        if (*field) {
            parts.append(**field);
        }
    }
    parts.append(fileURLs.join(QLatin1Char(' ')));
    if (colorHex) {
        parts.append(*colorHex);
    }
    // Spaces between the parts keep the end of one field from running into the start of the next.
    // Normalising comes last because lower-casing can itself produce decomposed characters. A
    // search term must be lower-cased and in NFC as well to match.
    return parts.join(QLatin1Char(' ')).toLower().normalized(QString::NormalizationForm_C);
}

bool ClipItem::sameContent(const ClipItem& other) const {
    if (type != other.type) {
        return false;
    }
    switch (type) {
    case ClipType::color:
        return UnicodeText::equal(colorHex, other.colorHex);
    case ClipType::file:
        // Exact: on Linux differently normalised names are different files.
        return fileURLs == other.fileURLs;
    case ClipType::image:
        // Hashes decide only when both clips have one; otherwise the file names are compared.
        if (imageHash && other.imageHash) {
            return *imageHash == *other.imageHash;
        }
        return imageFileName == other.imageFileName;
    case ClipType::text:
    case ClipType::richText:
    case ClipType::link:
        // Formatting plays no part: two rich texts with the same text but different RTF or HTML
        // data are duplicates.
        return UnicodeText::equal(text, other.text);
    }
    return false;
}

quint64 ClipItem::newRevision() {
    static std::atomic<quint64> last{0};
    // fetch_add() returns the value before the addition, so the first revision is 1. Relaxed order
    // suffices because only the uniqueness of the number matters, not the order of other memory
    // accesses.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool ClipItem::operator==(const ClipItem& other) const {
    using UnicodeText::equal;
    // The comparison is written out by hand, so a new field takes part only once it is added here.
    return id == other.id && type == other.type && equal(text, other.text) && rtfData == other.rtfData &&
           htmlData == other.htmlData && imageFileName == other.imageFileName && imageHash == other.imageHash &&
           equal(ocrText, other.ocrText) && fileURLs == other.fileURLs && fileListCut == other.fileListCut &&
           equal(colorHex, other.colorHex) && equal(sourceBundleID, other.sourceBundleID) &&
           equal(sourceAppName, other.sourceAppName) && equal(customTitle, other.customTitle) &&
           createdAt == other.createdAt;
}

bool ClipItem::isValidImageFileName(QStringView name) {
    static constexpr QStringView suffix = u".png";
    // The size check comes first and guarantees that first(36) is in range. 36 is the length of a
    // UUID with its hyphens, so a valid name has 40 characters.
    return name.size() == 36 + suffix.size() && name.endsWith(suffix) && UuidText::parse(name.first(36)).has_value();
}
