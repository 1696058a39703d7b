#include "Util/AttributedText.h"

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
    for (const TextRun& run : other.runs) {
        append(run.text, run.attributes);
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
        length -= run.text.size();
    }
    return cut;
}
