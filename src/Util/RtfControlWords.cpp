/*
 * Holds the fixed vocabulary of RTF as static tables and translates list markers in both
 * directions. The lookups for characters, underlines and skipped destinations match the bare word,
 * case-sensitively and without its parameter, and answer none or false for an unknown word, so a
 * caller can try them in turn. listStyleOfMarker() infers a list style from marker text, while
 * marker() writes such text for a style and item number with the help of roman() and letters().
 * The tables are constant, so no call affects a later one.
 */
#include "Util/RtfControlWords.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <utility>

namespace {

// Built on first use and returned by reference, so the iterator from constFind() and the
// constEnd() it is compared with belong to the same hash.
const QHash<QByteArray, QChar>& textWords() {
    static const QHash<QByteArray, QChar> words = {
        {"par", u'\n'},
        {"sect", u'\n'},
        {"page", u'\n'},
        {"line", QChar(0x2028)},
        {"tab", u'\t'},
        {"cell", u'\t'},
        {"nestcell", u'\t'},
        {"emdash", QChar(0x2014)},
        {"endash", QChar(0x2013)},
        {"emspace", QChar(0x2003)},
        {"enspace", QChar(0x2002)},
        {"qmspace", QChar(0x2005)},
        {"bullet", QChar(0x2022)},
        {"lquote", QChar(0x2018)},
        {"rquote", QChar(0x2019)},
        {"ldblquote", QChar(0x201C)},
        {"rdblquote", QChar(0x201D)},
        {"zwj", QChar(0x200D)},
        {"zwnj", QChar(0x200C)},
        {"zwbo", QChar(0x200B)},
        {"ltrmark", QChar(0x200E)},
        {"rtlmark", QChar(0x200F)},
    };
    return words;
}

const QHash<QByteArray, UnderlineStyle>& underlineWords() {
    static const QHash<QByteArray, UnderlineStyle> words = {
        {"ul", UnderlineStyle::single},      {"ulnone", UnderlineStyle::none},     {"uldb", UnderlineStyle::doubled},
        {"ulth", UnderlineStyle::thick},     {"uld", UnderlineStyle::dotted},      {"ulthd", UnderlineStyle::dotted},
        {"uldash", UnderlineStyle::dashed},  {"uldashd", UnderlineStyle::dashed},  {"uldashdd", UnderlineStyle::dashed},
        {"ulldash", UnderlineStyle::dashed}, {"ulthdash", UnderlineStyle::dashed}, {"ulwave", UnderlineStyle::wavy},
        {"ulhwave", UnderlineStyle::wavy},   {"ululdbwave", UnderlineStyle::wavy}, {"ulw", UnderlineStyle::byWord},
    };
    return words;
}

// Destinations whose content is never text of the document.
const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> words = {
        "colortbl",     "stylesheet", "info",      "pict",
        "header",       "headerl",    "headerr",   "headerf",
        "footer",       "footerl",    "footerr",   "footerf",
        "footnote",     "annotation", "atnid",     "atnauthor",
        "atndate",      "atnref",     "xe",        "tc",
        "txe",          "rxe",        "listtable", "listoverridetable",
        "revtbl",       "rsidtbl",    "filetbl",   "objdata",
        "objclass",     "nonshppict", "themedata", "colorschememapping",
        "latentstyles", "datastore",  "xmlnstbl",  "generator",
        "pgdsctbl",     "userprops",  "docvar",    "template",
        "ftnsep",       "ftnsepc",    "ftncn",     "aftnsep",
        "aftnsepc",     "aftncn",     "shpinst",
    };
    return words;
}

} // namespace

std::optional<QChar> RtfControlWords::character(const QByteArray& word) {
    const auto found = textWords().constFind(word);
    return found != textWords().constEnd() ? std::optional<QChar>(*found) : std::nullopt;
}

std::optional<UnderlineStyle> RtfControlWords::underline(const QByteArray& word) {
    const auto found = underlineWords().constFind(word);
    return found != underlineWords().constEnd() ? std::optional<UnderlineStyle>(*found) : std::nullopt;
}

bool RtfControlWords::isSkippedDestination(const QByteArray& word) {
    return skippedDestinations().contains(word);
}

namespace {

// Checks the letters only, not their order: "iiii" passes as well as "iv".
bool isRoman(QStringView letters) {
    return !letters.isEmpty() && std::all_of(letters.begin(), letters.end(),
                                             [](QChar c) { return QStringView(u"ivxlcdm").contains(c.toLower()); });
}

// Subtracts greedily from the largest value down. Pairs such as "iv" stand in the table in their
// own right, so 14 gives "x" and then "iv". Zero and negative numbers give an empty string.
QString roman(int number) {
    static const std::pair<int, const char*> values[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                         {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                         {5, "v"},    {4, "iv"},   {1, "i"}};
    QString out;
    for (const auto& [value, letters] : values) {
        for (; number >= value; number -= value) {
            out += QLatin1String(letters);
        }
    }
    return out;
}

// Counts in base 26 without a zero digit, hence the - 1 in both places: for 28, 27 % 26 = 1 gives
// "b", then 27 / 26 = 1 puts "a" in front, making "ab". 26 is still the single letter "z".
QString letters(int number) {
    QString out;
    for (; number > 0; number = (number - 1) / 26) {
        out.prepend(QChar(u'a' + (number - 1) % 26));
    }
    return out;
}

} // namespace

ListStyle RtfControlWords::listStyleOfMarker(const QString& marker) {
    const QString text = marker.trimmed();
    if (text.isEmpty()) {
        return ListStyle::disc;
    }
    if (text.front().isDigit()) {
        return ListStyle::decimal;
    }
    qsizetype end = 0;
    while (end < text.size() && text.at(end).isLetter() && text.at(end).unicode() < 0x80) {
        ++end;
    }
    // A word of Latin letters before a full stop or bracket numbers the item; a lone letter "o" is a bullet.
    if (end > 0 && end < text.size() && (text.at(end) == u'.' || text.at(end) == u')')) {
        const QStringView word = QStringView(text).first(end);
        const bool upper = word.front().isUpper();
        // A lone letter counts as Roman only when it is "i": "c." and "v)" are read as alphabetic,
        // "iv." and "II)" as Roman.
        if (isRoman(word) && (word.size() > 1 || word.front().toLower() == u'i')) {
            return upper ? ListStyle::upperRoman : ListStyle::lowerRoman;
        }
        return upper ? ListStyle::upperAlpha : ListStyle::lowerAlpha;
    }
    switch (text.front().unicode()) {
    case u'o':
    case 0x25E6:
    case 0x25CB:
        return ListStyle::circle;
    case 0x25AA:
    case 0x25A0:
    // The section sign is the plain-text form of a small square bullet set in the Wingdings font.
    case 0x00A7:
        return ListStyle::square;
    default:
        return ListStyle::disc;
    }
}

// The bullet styles ignore `number`. The lettered ones end in a full stop, without which
// listStyleOfMarker() would not read the letters as numbering.
QString RtfControlWords::marker(ListStyle style, int number) {
    switch (style) {
    case ListStyle::none:
    case ListStyle::disc:
        return QStringLiteral("\u2022");
    case ListStyle::circle:
        return QStringLiteral("\u25E6");
    case ListStyle::square:
        return QStringLiteral("\u25AA");
    case ListStyle::decimal:
        return QString::number(number) + u'.';
    case ListStyle::lowerAlpha:
        return letters(number) + u'.';
    case ListStyle::upperAlpha:
        return letters(number).toUpper() + u'.';
    case ListStyle::lowerRoman:
        return roman(number) + u'.';
    case ListStyle::upperRoman:
        return roman(number).toUpper() + u'.';
    }
    return {};
}
