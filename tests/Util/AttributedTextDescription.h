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
