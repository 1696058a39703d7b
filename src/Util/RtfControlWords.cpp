#include "Util/RtfControlWords.h"

#include <QHash>
#include <QSet>

namespace {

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
