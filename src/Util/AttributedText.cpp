#include "AttributedText.h"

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
