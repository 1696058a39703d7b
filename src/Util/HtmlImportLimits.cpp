#include "Util/HtmlImportLimits.h"

#include "Util/HtmlStyleCost.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>

namespace {

// Reads markup the way Qt's importer does, so that no spelling of a tag, a name or a value means one thing to the
// importer and another to the scan: white space after "<", names and values quoted or bare, character references
// decoded in names, bare values and double-quoted values (not in single-quoted ones).
class MarkupReader {
public:
    explicit MarkupReader(QStringView html, qsizetype pos = 0) : html(html), pos(pos) {}

    bool at(char16_t c, qsizetype ahead = 0) const { return pos + ahead < html.size() && html[pos + ahead] == c; }

    // The importer's white space between parts of a tag leaves a paragraph separator in place.
    void skipSpace() {
        while (pos < html.size() && html[pos].isSpace() && html[pos] != QChar::ParagraphSeparator) {
            ++pos;
        }
    }

    void skipPast(char16_t c) {
        const qsizetype found = html.indexOf(c, pos);
        pos = found < 0 ? html.size() : found + 1;
    }

    // A tag name, an attribute name or an attribute value.
    QString word() {
        QString word;
        if (at(u'"')) {
            ++pos;
            while (pos < html.size()) {
                const QChar c = html[pos++];
                if (c == u'"') {
                    break;
                }
                if (c == u'&') {
                    word += reference();
                } else {
                    word += c;
                }
            }
        } else if (at(u'\'')) {
            ++pos;
            while (pos < html.size()) {
                const QChar c = html[pos++];
                // A quote after a backslash does not end the value.
                if (c == u'\'' && html[pos - 2] != u'\\') {
                    break;
                }
                word += c;
            }
        } else {
            while (pos < html.size()) {
                const QChar c = html[pos];
                if (c == u'>' || (c == u'/' && at(u'>', 1)) || c == u'<' || c == u'=' || c.isSpace()) {
                    break;
                }
                ++pos;
                if (c == u'&') {
                    word += reference();
                } else {
                    word += c;
                }
            }
        }
        return word;
    }

    // The attributes of a start tag whose name has just been read, as name and value pairs, names in lower case; a
    // name without a value has the value "1". The importer reads them only when white space follows the name, and
    // stops at a slash.
    QList<std::pair<QString, QString>> attributes() {
        QList<std::pair<QString, QString>> read;
        if (pos >= html.size() || !html[pos].isSpace()) {
            return read;
        }
        while (pos < html.size()) {
            skipSpace();
            if (at(u'>') || at(u'/')) {
                break;
            }
            QString name = word().toLower();
            if (name.isEmpty()) {
                break;
            }
            QString value = QStringLiteral("1");
            skipSpace();
            if (at(u'=')) {
                ++pos;
                skipSpace();
                value = word();
            }
            if (!value.isEmpty()) {
                read.append({std::move(name), std::move(value)});
            }
        }
        return read;
    }

    // Text up to `end`, references decoded.
    QString text(qsizetype end) {
        QString text;
        while (pos < end) {
            const qsizetype amp = html.indexOf(u'&', pos);
            const qsizetype stop = amp < 0 || amp > end ? end : amp;
            text += html.sliced(pos, stop - pos);
            pos = stop;
            if (pos < end) {
                ++pos;
                text += reference();
            }
        }
        return text;
    }

    QStringView html;
    qsizetype pos = 0;

private:
    // After "&": a numeric reference ("&#53;", "&#x35;") is the character it names, and so is a named one of ASCII
    // punctuation, which a style sheet may read as syntax; anything else is a plain "&". The other named references
    // decode to no ASCII character, so reading them as plain text changes no name, number or syntax the scan reads.
    QString reference() {
        const qsizetype start = pos;
        qsizetype length = 0;
        // The importer gives up at white space or when no ";" comes within nine characters; at the end of the text
        // what it has read so far is the reference.
        while (pos < html.size()) {
            const QChar c = html[pos++];
            if (c.isSpace() || pos - start > 9) {
                pos = start;
                return QStringLiteral("&");
            }
            if (c == u';') {
                break;
            }
            ++length;
        }
        QStringView reference = html.sliced(start, length);
        static const QHash<QString, QChar> punctuation = {
            {QStringLiteral("amp"), u'&'},    {QStringLiteral("AMP"), u'&'},  {QStringLiteral("lt"), u'<'},
            {QStringLiteral("LT"), u'<'},     {QStringLiteral("gt"), u'>'},   {QStringLiteral("GT"), u'>'},
            {QStringLiteral("quot"), u'"'},   {QStringLiteral("QUOT"), u'"'}, {QStringLiteral("apos"), u'\''},
            {QStringLiteral("percnt"), u'%'},
        };
        if (const auto named = punctuation.constFind(reference.toString()); named != punctuation.cend()) {
            return QString(*named);
        }
        if (reference.size() > 1 && reference.front() == u'#') {
            reference = reference.sliced(1);
            int base = 10;
            if (reference.front().toLower() == u'x') {
                reference = reference.sliced(1);
                base = 16;
            }
            bool ok = false;
            const uint code = reference.toUInt(&ok, base);
            if (ok) {
                // The importer reads 0x80 to 0x9F as Windows-1252 characters, none of them ASCII; above 0xFFFF it
                // writes two UTF-16 units whatever the number, as QChar::fromUcs4 does.
                if (code >= 0x80 && code < 0xA0) {
                    return QString(QChar::ReplacementCharacter);
                }
                return QStringView(QChar::fromUcs4(code)).toString();
            }
        }
        pos = start;
        return QStringLiteral("&");
    }
};

// A colspan or rowspan as the importer reads it (QString::toInt: signs and ASCII white space around the digits, nothing
// else), at least one; capped just past the budget, which any larger span exceeds as well.
qint64 spanOf(const QString& value) {
    bool ok = false;
    const int span = value.toInt(&ok);
    return ok ? std::clamp<qint64>(span, 1, HtmlImportLimits::maximumTableCells + 1) : 1;
}

// Elements the importer never makes a parent.
bool isVoid(const QString& name) {
    return name == u"img" || name == u"hr" || name == u"br" || name == u"meta";
}

class Scanner {
public:
    explicit Scanner(QStringView html) : reader(html) {}

    bool withinLimits() {
        const QStringView html = reader.html;
        qsizetype& pos = reader.pos;
        // Text between tags makes no markup, references in it included: every "<" starts a tag for the importer.
        // Only the text of a style element is read, as the sheet the importer may make of it.
        while (pos < html.size()) {
            if (style.inStyleText()) {
                const qsizetype next = html.indexOf(u'<', pos);
                style.styleText(reader.text(next < 0 ? html.size() : next));
                if (pos++ >= html.size()) {
                    break;
                }
            } else if (html[pos++] != u'<') {
                continue;
            }
            reader.skipSpace();
            if (reader.at(u'!')) {
                ++pos;
                if (reader.at(u'-') && reader.at(u'-', 1)) {
                    const qsizetype end = html.indexOf(u"-->", pos + 2);
                    pos = end < 0 ? html.size() : end + 3;
                } else {
                    reader.skipPast(u'>');
                }
            } else if (reader.at(u'/')) {
                ++pos;
                // The importer parses the style text at any end tag while it is the last thing read.
                if (style.inStyleText()) {
                    style.sheetParsed();
                }
                if (endTag(reader.word().toLower().trimmed())) {
                    style.styleTextEnds();
                }
                reader.skipPast(u'>');
            } else if (!startTag()) {
                return false;
            }
        }
        style.finish();
        while (!open.isEmpty()) {
            close();
        }
        return style.steps() <= HtmlImportLimits::maximumStyleWork;
    }

private:
    // Whether an element of that name was open and is closed now.
    bool endTag(const QString& name) {
        if (name == u"table" && !tables.isEmpty()) {
            tables.removeLast();
        } else if ((name == u"ul" || name == u"ol") && !listItems.isEmpty()) {
            listItems.removeLast();
        }
        // Like the importer, an end tag closes the innermost open element of its name and those inside it; one that
        // matches nothing is ignored. Looked up first, so that a run of such end tags costs no walk down the tree.
        if (openNames.value(name) == 0) {
            return false;
        }
        qsizetype found = open.size() - 1;
        while (found >= 0 && open.at(found).name != name) {
            --found;
        }
        if (found < 0) {
            return false;
        }
        while (open.size() > found) {
            close();
        }
        return true;
    }

    // A self-closing slash is not trusted: Qt may keep the element open, so only void elements count as flat.
    bool startTag() {
        const QString name = reader.word().toLower();
        style.styleTextEnds();
        Span span;
        // What style sheets may find the element by: the importer looks up the first attribute of a name.
        using HtmlStyleCost::Key;
        QList<Key> keys{{Key::Kind::name, name}};
        QSet<QString> named;
        qsizetype attributeCount = 0;
        qsizetype attributeCharacters = 0;
        for (const auto& [attribute, value] : reader.attributes()) {
            ++attributeCount;
            attributeCharacters += attribute.size() + value.size();
            if (attribute == u"colspan") {
                span.columns = spanOf(value);
            } else if (attribute == u"rowspan") {
                span.rows = spanOf(value);
            } else if (attribute == u"style") {
                style.styleAttribute(value);
            }
            if (named.contains(attribute)) {
                continue;
            }
            named.insert(attribute);
            keys.append({Key::Kind::attribute, attribute});
            if (attribute == u"id") {
                keys.append({Key::Kind::id, value});
            } else if (attribute == u"class") {
                // Classes are words between spaces, other white space included.
                QSet<QStringView> words;
                for (const QStringView word : QStringView(value).split(u' ', Qt::SkipEmptyParts)) {
                    if (!words.contains(word)) {
                        words.insert(word);
                        keys.append({Key::Kind::className, word.toString()});
                    }
                }
            }
        }
        reader.skipPast(u'>');
        if (name == u"img" && ++images > HtmlImportLimits::maximumImages) {
            return false;
        }
        if (!table(name, span) || !list(name)) {
            return false;
        }
        if (!place(name) || !openElement(name, std::move(keys),
                                         HtmlStyleCost::Step::of(name.size(), attributeCount, attributeCharacters))) {
            return false;
        }
        if (isVoid(name)) {
            close();
        } else if (name == u"style") {
            style.styleTextBegins();
        }
        return true;
    }

    // Where the importer puts an element, as far as the name tells: some close the elements they cannot sit in, and
    // cells and rows outside a table get the table and row they need. Where the importer reads further (a paragraph
    // inside text inside a paragraph, say), the scan keeps the deeper tree.
    bool place(const QString& name) {
        const auto closeTo = [&](std::initializer_list<QStringView> parents) {
            while (!open.isEmpty() && std::find(parents.begin(), parents.end(), open.last().name) == parents.end()) {
                close();
            }
        };
        const auto isOpen = [&](const QString& element) { return openNames.value(element) > 0; };
        const auto implied = [&](const QString& element) {
            return openElement(element, {{HtmlStyleCost::Key::Kind::name, element}},
                               HtmlStyleCost::Step::of(element.size(), 0, 0));
        };
        if (name == u"td" || name == u"th") {
            if (!isOpen(QStringLiteral("tr")) &&
                (!implied(QStringLiteral("table")) || !implied(QStringLiteral("tr")))) {
                return false;
            }
            closeTo({u"tr"});
        } else if (name == u"tr") {
            if (!isOpen(QStringLiteral("table")) && !implied(QStringLiteral("table"))) {
                return false;
            }
            closeTo({u"table", u"thead", u"tbody", u"tfoot"});
        } else if (name == u"thead" || name == u"tbody" || name == u"tfoot" || name == u"caption") {
            closeTo({u"table"});
        } else if (name == u"dd") {
            closeTo({u"dt", u"dl"});
        } else if (name == u"dt") {
            closeTo({u"dl"});
        } else if (name == u"body") {
            while (!open.isEmpty() && open.last().name == u"head") {
                close();
            }
        } else if ((name == u"p" || name == u"li") && !open.isEmpty() && open.last().name == name) {
            close();
        }
        return true;
    }

    // An element of the importer's tree, open while its descendants are read.
    struct Open {
        QString name;
        QList<HtmlStyleCost::Key> keys;
        qint64 elements = 1;
        HtmlStyleCost::Step self;
        HtmlStyleCost::Step above;
        HtmlStyleCost::Step siblings;
        qint64 children = 0;
        HtmlStyleCost::Step childSteps;
    };

    bool openElement(QString name, QList<HtmlStyleCost::Key> keys, HtmlStyleCost::Step self) {
        Open element;
        element.name = std::move(name);
        element.keys = std::move(keys);
        element.self = self;
        // Elements at the top have no siblings for style sheets.
        if (!open.isEmpty()) {
            Open& parent = open.last();
            element.above = parent.above;
            element.above += parent.self;
            element.siblings = parent.siblings;
            element.siblings += parent.childSteps;
            element.siblings += HtmlStyleCost::Step::siblingSearch(parent.children);
            ++parent.children;
            parent.childSteps += self;
        }
        ++openNames[element.name];
        open.append(std::move(element));
        return open.size() <= HtmlImportLimits::maximumDepth;
    }

    void close() {
        const Open closed = open.takeLast();
        --openNames[closed.name];
        style.element({closed.keys, closed.elements, closed.self, closed.above, closed.siblings});
        if (!open.isEmpty()) {
            open.last().elements += closed.elements;
        }
    }

    // Where a cell sits and what it covers: the importer lays a table out on a grid of rows times columns, and a
    // cell that spans rows takes its columns from the rows below, whose own cells move right past it. A column of
    // rowspans down a staircase so makes as many columns as rows.
    struct Span {
        qint64 row = 0;
        qint64 rows = 1;
        qint64 columns = 1;
    };

    struct Table {
        qint64 rows = 0;
        qint64 columns = 0;
        qint64 rowColumns = 0;
        qint64 spans = 0;
        // For each column, the last cell placed on it, as the importer keeps them.
        QList<Span> columnSpans;
    };

    // Keeps `cells`, the rows times columns of every table so far, up to date as rows and cells arrive, placing each
    // cell where the importer will. The placing walks no further than the grid, and the grid stays within the budget.
    bool table(const QString& name, Span span) {
        if (name == u"table") {
            tables.append(Table{});
            return true;
        }
        if (name != u"tr" && name != u"td" && name != u"th") {
            return true;
        }
        // Rows and cells outside any table seen here still make one: the table tag may be hidden from this scan by
        // markup the importer reads otherwise.
        if (tables.isEmpty()) {
            tables.append(Table{});
        }
        Table& current = tables.last();
        cells -= current.rows * current.columns;
        mergeWork -= current.spans * current.rows * current.columns;
        place(current, name, span);
        cells += current.rows * current.columns;
        mergeWork += current.spans * current.rows * current.columns;
        // The same rows and cells placed as one table whatever the table tags say: where the importer
        // joins what this scan keeps apart, the budget still holds.
        place(whole, name, span);
        const qint64 wholeCells = whole.rows * whole.columns;
        const qint64 wholeWork = whole.spans * wholeCells;
        return cells <= HtmlImportLimits::maximumTableCells && mergeWork <= HtmlImportLimits::maximumMergeWork &&
               wholeCells <= HtmlImportLimits::maximumTableCells && wholeWork <= HtmlImportLimits::maximumMergeWork;
    }

    // Places a row or a cell in `table` where the importer will. The placing walks no further than the grid, and
    // the grid stays within the budget.
    static void place(Table& table, const QString& name, Span span) {
        if (name == u"tr") {
            ++table.rows;
            table.rowColumns = 0;
            return;
        }
        table.rows = std::max<qint64>(table.rows, 1);
        span.row = table.rows - 1;
        while (table.rowColumns < table.columnSpans.size()) {
            const Span& above = table.columnSpans.at(table.rowColumns);
            if (above.row + above.rows <= span.row) {
                break;
            }
            table.rowColumns += above.columns;
        }
        table.rowColumns += span.columns;
        table.columns = std::max(table.columns, table.rowColumns);
        if (span.rows > 1 || span.columns > 1) {
            ++table.spans;
        }
        // Kept only while the grid is within the budget: past it the scan stops.
        if (table.rows * table.columns > HtmlImportLimits::maximumTableCells) {
            return;
        }
        const qsizetype first = table.rowColumns - span.columns;
        if (table.columnSpans.size() < table.rowColumns) {
            table.columnSpans.resize(table.rowColumns);
        }
        std::fill(table.columnSpans.begin() + first, table.columnSpans.begin() + table.rowColumns, span);
    }

    bool list(const QString& name) {
        if (name == u"ul" || name == u"ol") {
            listItems.append(0);
        } else if (name == u"li") {
            // An item outside any list makes a list of its own with its neighbours.
            qint64& items = listItems.isEmpty() ? looseItems : listItems.last();
            listWork += 2 * items + 1;
            ++items;
        }
        return listWork <= HtmlImportLimits::maximumListWork;
    }

    MarkupReader reader;
    QList<Open> open;
    // How many elements of each name are open.
    QHash<QString, int> openNames;
    HtmlStyleCost::Work style;
    QList<Table> tables;
    Table whole;
    qint64 cells = 0;
    qint64 mergeWork = 0;
    QList<qint64> listItems;
    qint64 looseItems = 0;
    qint64 listWork = 0;
    qint64 images = 0;
};

} // namespace

namespace {

qint64 occurrences(QStringView html, QStringView needle) {
    qint64 count = 0;
    for (qsizetype at = html.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
        ++count;
    }
    return count;
}

// How many rows each "rowspan" in the text reaches, at most `rows` each, summed: read from the words alone, so
// that spans the importer reads where the structured scan sees none (an odd nesting, a tag read otherwise) count.
qint64 spanReach(QStringView html, qint64 rows) {
    constexpr QStringView word = u"rowspan";
    qint64 reach = 0;
    for (qsizetype at = html.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = html.indexOf(word, at + word.size(), Qt::CaseInsensitive)) {
        // Read as the value of an attribute. A quoted value ends at the next quote of its kind and a bare one at the
        // next "=", so no place in the text is read for more than three of the words.
        MarkupReader reader(html, at + word.size());
        reader.skipSpace();
        qint64 value = 1;
        if (reader.at(u'=')) {
            ++reader.pos;
            reader.skipSpace();
            value = spanOf(reader.word());
        }
        reach += std::clamp<qint64>(value, 1, std::max<qint64>(rows, 1));
    }
    return reach;
}

} // namespace

bool HtmlImportLimits::withinLimits(QStringView html) {
    // Each cell spanning rows costs the importer a pass over the rows it reaches: bounded first by the words alone.
    if (html.contains(u"rowspan", Qt::CaseInsensitive)) {
        const qint64 rows = occurrences(html, u"<tr");
        if (spanReach(html, rows) * rows > maximumMergeWork) {
            return false;
        }
    }
    return Scanner(html).withinLimits();
}
