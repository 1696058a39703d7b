#pragma once

#include <QList>
#include <QString>
#include <optional>

enum class UnderlineStyle {
    none,
    single,
    doubled,
    thick,
    dotted,
    dashed,
    wavy,
    // Words underlined, the spaces between them not.
    byWord,
};

enum class StrikethroughStyle {
    none,
    single,
    doubled,
};

// The character attributes rich text keeps: the emphasis, decoration and link that survive conversion, and the
// font a run was set in (absent when the source named none).
struct TextAttributes {
    bool bold = false;
    bool italic = false;
    UnderlineStyle underline = UnderlineStyle::none;
    StrikethroughStyle strikethrough = StrikethroughStyle::none;
    // The link target as written in the source (an absolute address, or a relative one or "#anchor").
    std::optional<QString> link;
    std::optional<QString> fontFamily;
    std::optional<double> pointSize;

    bool operator==(const TextAttributes&) const = default;
};

enum class ListStyle {
    none,
    disc,
    circle,
    square,
    decimal,
    lowerAlpha,
    upperAlpha,
    lowerRoman,
    upperRoman,
};

// What a paragraph is beyond its characters: a heading of some level, or an item of a list at some depth.
struct ParagraphAttributes {
    // 1 to 6 for a heading, 0 for body text.
    int headingLevel = 0;
    ListStyle list = ListStyle::none;
    // 1 for an item of a top-level list, 2 for one nested in it, …; 0 outside lists.
    int listLevel = 0;

    bool isPlain() const { return headingLevel == 0 && list == ListStyle::none; }
    bool isOrdered() const { return list >= ListStyle::decimal; }
    bool operator==(const ParagraphAttributes&) const = default;
};

struct TextRun {
    QString text;
    TextAttributes attributes;

    bool operator==(const TextRun&) const = default;
};

// Text with character attributes, as maximal runs: no run is empty and no two neighbours share their attributes.
// Paragraphs end with "\n"; a line break inside a paragraph is U+2028.
struct AttributedText {
    QList<TextRun> runs;
    // The attributes of the paragraphs by their order in the text; paragraphs past the end of the list are plain,
    // and the list never ends in a plain one.
    QList<ParagraphAttributes> paragraphs;

    // Appends `text` with `attributes`, joining it to the last run when their attributes are equal.
    void append(const QString& text, const TextAttributes& attributes);
    void append(const AttributedText& other);

    // Sets the attributes of paragraph `index` (counted from 0).
    void setParagraph(qsizetype index, const ParagraphAttributes& attributes);
    ParagraphAttributes paragraph(qsizetype index) const {
        return index >= 0 && index < paragraphs.size() ? paragraphs.at(index) : ParagraphAttributes{};
    }

    QString string() const;
    // The first `length` UTF-16 units, attributes kept.
    AttributedText left(qsizetype length) const;
    bool isEmpty() const { return runs.isEmpty(); }

    bool operator==(const AttributedText&) const = default;
};
