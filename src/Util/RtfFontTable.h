#pragma once

#include <QHash>
#include <QString>

// The fonts an RTF document's \fonttbl defines, by number: their names and the code pages their charsets imply.
// Entries are built as the table is read: define() starts one, the name arrives in pieces up to its ";".
class RtfFontTable {
public:
    void define(int number);
    void setCodePage(int codePage);
    void appendName(const QString& text) { pendingName += text; }
    void finishName();

    // The font being defined, -1 before the first.
    int defining() const { return current; }
    // Empty for a font the table does not name.
    QString family(int number) const;
    // The code page text in font `number` is written in; `documentCodePage` when the font implies none.
    int codePage(int number, int documentCodePage) const;

private:
    struct Font {
        QString name;
        int codePage = 0;
    };

    QHash<int, Font> fonts;
    int current = -1;
    QString pendingName;
};
