#pragma once

#include "Util/AttributedText.h"
#include "Util/RtfCodePages.h"
#include "Util/RtfFontTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <optional>
#include <vector>

// The state machine behind RtfReader: groups with their character state, destinations, code pages, fields. One
// parser reads one document.
class RtfParser {
public:
    explicit RtfParser(QByteArrayView data) : data(data) {}

    std::optional<AttributedText> parse();

private:
    enum class Destination { text, fontTable, fieldInstruction, listMarker };

    struct GroupState {
        bool bold = false;
        bool italic = false;
        UnderlineStyle underline = UnderlineStyle::none;
        StrikethroughStyle strikethrough = StrikethroughStyle::none;
        std::optional<QString> link;
        // -1 stands for the document's default font.
        int font = -1;
        std::optional<double> pointSize;
        int unicodeSkip = 1;
        Destination destination = Destination::text;
        // \outlinelevel: 0 for a heading of the first level; -1 for body text.
        int outline = -1;
        // \ilvl or \pnlvl: the depth of a list item, from 0.
        int listDepth = 0;
    };

    struct Field {
        qsizetype depth = 0;
        QString instruction;
        // The instruction's link target, worked out at the first result; instruction text after it is ignored, so
        // however many results a field has, its instruction is read once.
        std::optional<std::optional<QString>> target;
    };

    struct Word {
        QByteArray name;
        std::optional<int> parameter;
    };

    bool openGroup();
    void closeGroup();
    // Reads a control word's letters and parameter after its backslash; the one space that ends it is consumed.
    Word readWord();
    void control();
    void controlSymbol(char symbol);
    void controlWord(const Word& word);
    void selectFont(int number);
    // Skips the rest of the current group, its closing brace included, honouring escapes and \bin data.
    void skipGroup();

    void unicodeEscape(int parameter);
    // Consumes one character of the fallback that follows a \u escape; true when it did.
    bool skipFallback();
    void textByte(char byte);
    void specialText(QChar c);
    void endRow();
    int codePage() const;
    void flushBytes();
    void appendText(const QString& text);
    // The one copy of `target` that every run linking to it shares.
    QString sharedLink(const QString& target);
    TextAttributes attributes() const;
    // Marks the paragraph being read with the paragraph state in force.
    void noteParagraph();

    QByteArrayView data;
    qsizetype pos = 0;
    bool finished = false;
    GroupState state;
    QList<GroupState> stack;
    QByteArray pendingBytes;
    int fallbackToSkip = 0;
    bool starred = false;
    bool cellEnded = false;
    int documentCodePage = 1252;
    int defaultFont = 0;
    RtfFontTable fonts;
    std::vector<Field> fields;
    QSet<QString> links;
    RtfCodePages codePages;
    // The paragraph being read, counted from 0, and the list its marker (\listtext, \pntext) put it in.
    qsizetype paragraphIndex = 0;
    ListStyle paragraphList = ListStyle::none;
    QString listMarker;
    AttributedText result;
};
