#include "Util/HtmlImportLimits.h"

#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>

namespace {

// Elements without content, and elements the importer closes by itself when the next one starts: neither deepens.
bool nests(const QString& name) {
    static const QSet<QString> flat = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("br"),    QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),     QStringLiteral("img"),   QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),   QStringLiteral("param"), QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),    QStringLiteral("p"),     QStringLiteral("li"),
        QStringLiteral("dt"),    QStringLiteral("dd"),     QStringLiteral("tr"),    QStringLiteral("td"),
        QStringLiteral("th"),    QStringLiteral("option"), QStringLiteral("thead"), QStringLiteral("tbody"),
        QStringLiteral("tfoot"),
    };
    return !flat.contains(name);
}

class Scanner {
public:
    explicit Scanner(QStringView html) : html(html) {}

    bool withinLimits() {
        while (pos < html.size()) {
            if (html[pos] != u'<') {
                ++pos;
                continue;
            }
            if (html.sliced(pos).startsWith(u"<!--")) {
                skipPast(u"-->");
            } else if (pos + 1 < html.size() && (html[pos + 1] == u'!' || html[pos + 1] == u'?')) {
                skipPast(u">");
            } else if (pos + 1 < html.size() && html[pos + 1] == u'/') {
                pos += 2;
                const QString name = readName();
                if (name == u"table" && !tables.isEmpty()) {
                    tables.removeLast();
                } else if ((name == u"ul" || name == u"ol") && !listItems.isEmpty()) {
                    listItems.removeLast();
                }
                // Like the importer, an end tag closes the innermost open element of its name and those inside
                // it; one that matches nothing is ignored.
                if (const qsizetype found = open.lastIndexOf(name); found >= 0) {
                    open.resize(found);
                }
                // An end tag cut short by the next tag ends there, so that tag is still seen.
                const qsizetype end = html.indexOf(u'>', pos);
                const qsizetype next = html.indexOf(u'<', pos);
                pos = end < 0 ? html.size() : (next >= 0 && next < end ? next : end + 1);
            } else if (pos + 1 < html.size() && html[pos + 1].isLetter()) {
                ++pos;
                if (!startTag()) {
                    return false;
                }
            } else {
                ++pos;
            }
        }
        return rules * elements <= HtmlImportLimits::maximumStyleWork;
    }

private:
    QString readName() {
        const qsizetype start = pos;
        while (pos < html.size() && (html[pos].isLetterOrNumber() || html[pos] == u'-' || html[pos] == u':')) {
            ++pos;
        }
        return html.sliced(start, pos - start).toString().toLower();
    }

    // A self-closing slash is not trusted: Qt may keep the element open, so only void elements count as flat.
    bool startTag() {
        const QString name = readName();
        ++elements;
        Span span;
        while (pos < html.size() && html[pos] != u'>') {
            if (!html[pos].isLetter()) {
                ++pos;
                continue;
            }
            const QString attribute = readName();
            const QStringView value = attributeValue();
            if (attribute == u"colspan") {
                span.columns = std::max<qint64>(1, leadingNumber(value));
            } else if (attribute == u"rowspan") {
                span.rows = std::max<qint64>(1, leadingNumber(value));
            }
        }
        // An unterminated tag ends the text; the scan must not step past it.
        pos = std::min(pos + 1, html.size());
        // A script's content is scanned as markup: the importer reads tags inside it, so what it holds
        // counts against the budget like the rest.
        if (name == u"style") {
            const qsizetype start = pos;
            skipPast(u"</style");
            const QStringView sheet = html.sliced(start, pos - start);
            rules += sheet.count(u'{') + sheet.count(u',');
            return true;
        }
        if (name == u"img" && ++images > HtmlImportLimits::maximumImages) {
            return false;
        }
        if (!table(name, span) || !list(name)) {
            return false;
        }
        if (nests(name)) {
            open.append(name);
        }
        return open.size() <= HtmlImportLimits::maximumDepth;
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

    // The value after an attribute name: quoted, bare up to white space or the tag's end, or empty without "=".
    QStringView attributeValue() {
        qsizetype next = pos;
        while (next < html.size() && html[next].isSpace()) {
            ++next;
        }
        if (next >= html.size() || html[next] != u'=') {
            return {};
        }
        ++next;
        while (next < html.size() && html[next].isSpace()) {
            ++next;
        }
        if (next < html.size() && (html[next] == u'"' || html[next] == u'\'')) {
            const qsizetype end = html.indexOf(html[next], next + 1);
            const qsizetype stop = end < 0 ? html.size() : end;
            pos = end < 0 ? html.size() : end + 1;
            return html.sliced(next + 1, stop - next - 1);
        }
        pos = next;
        while (pos < html.size() && !html[pos].isSpace() && html[pos] != u'>') {
            ++pos;
        }
        return html.sliced(next, pos - next);
    }

    static qint64 leadingNumber(QStringView value) {
        qint64 number = 0;
        QStringView digits = value.trimmed();
        // The importer reads the number as QString::toInt does, which takes a plus sign.
        if (digits.startsWith(u'+')) {
            digits = digits.sliced(1);
        }
        for (const QChar c : digits) {
            if (!c.isDigit()) {
                break;
            }
            number = std::min<qint64>(number * 10 + c.digitValue(), HtmlImportLimits::maximumTableCells + 1);
        }
        return number;
    }

    void skipPast(QStringView marker) {
        const qsizetype found = html.indexOf(marker, pos, Qt::CaseInsensitive);
        pos = found < 0 ? html.size() : found + marker.size();
    }

    QStringView html;
    qsizetype pos = 0;
    QList<QString> open;
    qint64 elements = 0;
    qint64 rules = 0;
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
        qsizetype next = at + word.size();
        qint64 value = 0;
        while (next < html.size() && (html[next].isSpace() || html[next] == u'=' || html[next] == u'"' ||
                                      html[next] == u'\'' || html[next] == u'+')) {
            ++next;
        }
        while (next < html.size() && html[next].isDigit() && value <= rows) {
            value = value * 10 + html[next].digitValue();
            ++next;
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
