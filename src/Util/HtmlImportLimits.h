#pragma once

#include <QStringView>

// Qt's HTML import has no time-out, and its work grows with the square of element nesting, with style-sheet selectors
// times elements times their ancestors (see HtmlStyleCost), with the square of the items in one list or of the
// images, and with the rows times columns of tables (a wide colspan widens every row, and each rowspan moves the cells
// of the rows below it one column to the right): a few hundred kilobytes, or a few bytes of colspan, keep it busy for
// minutes. A linear scan before the import turns those documents away; ordinary pages and clipboard HTML pass. The
// scan reads tags, attribute names and values as the importer does (character references, quotes, white space,
// signs), and places elements in its tree as the importer does, so that no spelling hides what it counts.
namespace HtmlImportLimits {

inline constexpr int maximumDepth = 256;
// The squares of the item counts, summed over the lists.
inline constexpr qint64 maximumListWork = 16'000'000;
// Images are never loaded, but each still costs the importer time in proportion to those before it.
inline constexpr qint64 maximumImages = 1000;
// Rows times columns, summed over the tables, with each cell placed on the grid as the importer places it.
inline constexpr qint64 maximumTableCells = 200'000;
// Cells spanning more than one row or column times the rows times columns of their table, summed over the tables:
// the importer merges each such cell on its own, and every merge goes over the whole grid.
inline constexpr qint64 maximumMergeWork = 8'000'000;
// The work of style sheets, in steps of about a tenth of a microsecond (HtmlStyleCost).
inline constexpr double maximumStyleWork = 8'000'000;

bool withinLimits(QStringView html);

} // namespace HtmlImportLimits
