#pragma once

#include "Util/AttributedText.h"

#include <QStringList>

// Runs as "text|flags|link" lines, so a failed comparison shows which run differs and how. Flags: b bold, i italic,
// u U t d - w W underline (single, double, thick, dotted, dashed, wavy, by word), s S strikethrough (single, double).
inline QStringList describe(const AttributedText& text) {
    QStringList lines;
    for (const TextRun& run : text.runs) {
        const TextAttributes& a = run.attributes;
        QString flags;
        if (a.bold) {
            flags += u'b';
        }
        if (a.italic) {
            flags += u'i';
        }
        static const char underlines[] = " uUtd-wW";
        if (a.underline != UnderlineStyle::none) {
            flags += QLatin1Char(underlines[int(a.underline)]);
        }
        if (a.strikethrough != StrikethroughStyle::none) {
            flags += a.strikethrough == StrikethroughStyle::single ? u's' : u'S';
        }
        QString shown = run.text;
        shown.replace(u'\n', QLatin1String("\\n")).replace(QChar(0x2028), QLatin1String("\\l"));
        lines.append(shown + u'|' + flags + u'|' + a.link.value_or(QString()));
    }
    return lines;
}

// Paragraphs as "text|structure" lines: "h2" for a heading, "disc1", "decimal2" … for a list item at its depth, ""
// for body text.
inline QStringList describeParagraphs(const AttributedText& text) {
    static const char* const lists[] = {"",           "disc",       "circle",     "square",    "decimal",
                                        "lowerAlpha", "upperAlpha", "lowerRoman", "upperRoman"};
    QStringList lines;
    const QStringList paragraphs = text.string().split(u'\n');
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const ParagraphAttributes p = text.paragraph(i);
        QString structure;
        if (p.headingLevel > 0) {
            structure += u'h' + QString::number(p.headingLevel);
        }
        if (p.list != ListStyle::none) {
            structure += QLatin1String(lists[int(p.list)]) + QString::number(p.listLevel);
        }
        lines.append(paragraphs.at(i) + u'|' + structure);
    }
    return lines;
}
