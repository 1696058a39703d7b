#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Pages of text in the recognition languages, drawn with Qt at run time, to measure what text
// recognition reads back.
struct TextSample {
    QString name;
    // The language code the text is written in ("en-US", "zh-Hans", …).
    QString language;
    QString family;
    QStringList lines;
};

namespace TextSamples {

// One sample per recognition language: English, Simplified and Traditional Chinese, Japanese.
const QList<TextSample>& all();

// Black text on white, one line per entry, from the top left; the page is `size` large.
QImage render(const TextSample& sample, QSize size = QSize(1200, 700), int pixelSize = 22);

// Edit distance between what was read and the sample's text, per character of the sample.
// Blanks are left out on both sides: they are no part of Chinese or Japanese text, and the
// engine puts them between such characters. Full-width and ordinary punctuation count as the same.
double characterErrorRate(const QStringList& read, const QStringList& expected);

} // namespace TextSamples
