/*
 * Builds and cuts attributed text while keeping its two lists in their shortest form: neighbouring
 * runs with equal attributes are merged, and trailing plain paragraphs are dropped, so that the
 * defaulted comparison works on one form.
 */
#include "Util/AttributedText.h"

#include <algorithm>

void AttributedText::append(const QString& text, const TextAttributes& attributes) {
    if (text.isEmpty()) {
        return;
    }
    if (!runs.isEmpty() && runs.last().attributes == attributes) {
        runs.last().text += text;
        return;
    }
    runs.append({text, attributes});
}

void AttributedText::append(const AttributedText& other) {
    // Counted before any text is added, this is the index of the current last paragraph. Appending
    // "c\nd" to "a\nb" gives 1, so the attributes of "d", at 1 in the other text, go to 2.
    const qsizetype first = string().count(u'\n');
    // The other's first paragraph continues this one's last, which keeps its own attributes unless it is empty.
    for (qsizetype i = isEmpty() ? 0 : 1; i < other.paragraphs.size(); ++i) {
        setParagraph(first + i, other.paragraphs.at(i));
    }
    for (const TextRun& run : other.runs) {
        append(run.text, run.attributes);
    }
}

void AttributedText::setParagraph(qsizetype index, const ParagraphAttributes& attributes) {
    if (index < 0) {
        return;
    }
    if (index >= paragraphs.size()) {
        if (attributes.isPlain()) {
            return;
        }
        paragraphs.resize(index + 1);
    }
    paragraphs[index] = attributes;
    // Clearing the last entry can expose plain ones before it, left by the resize, hence a loop.
    while (!paragraphs.isEmpty() && paragraphs.last().isPlain()) {
        paragraphs.removeLast();
    }
}

QString AttributedText::string() const {
    QString result;
    for (const TextRun& run : runs) {
        result += run.text;
    }
    return result;
}

AttributedText AttributedText::left(qsizetype length) const {
    AttributedText cut;
    for (const TextRun& run : runs) {
        if (length <= 0) {
            break;
        }
        cut.append(run.text.left(length), run.attributes);
        // May go below 0, which ends the loop: 4 units of "abc" and "def" take "abc", leave 1,
        // take "d" and leave -2.
        length -= run.text.size();
    }
    const qsizetype kept = cut.string().count(u'\n') + 1;
    cut.paragraphs = paragraphs.first(std::min(kept, paragraphs.size()));
    while (!cut.paragraphs.isEmpty() && cut.paragraphs.last().isPlain()) {
        cut.paragraphs.removeLast();
    }
    return cut;
}
