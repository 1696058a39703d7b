#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// The text of a numeric option: typed freely, a comma read as the decimal point, and text that
// does not parse kept on screen (marked) without losing the last number that did.
namespace ModelNumberText {

// The whole text must be the number: an optional sign and decimal digits within 64 bits.
std::optional<qint64> parse(const QString& text, qint64*);
// A decimal number with optional sign, fraction and exponent; no infinities, NaN or hexadecimal.
std::optional<double> parse(const QString& text, double*);

QString format(qint64 value);
// The shortest text that reads back to the same number; whole numbers keep ".0", very small or
// large ones take an exponent ("1e-05", "1e+16").
QString format(double value);

template <typename T> QString format(const std::optional<T>& value) {
    return value ? format(*value) : QString();
}

} // namespace ModelNumberText

// The typed texts and invalid marks of an editor's numeric fields, keyed by each field's title.
struct ModelNumberDrafts {
    QSet<QString> invalidFields;
    QHash<QString, QString> drafts;

    template <typename T> QString text(const QString& title, const std::optional<T>& value) const {
        const auto found = drafts.constFind(title);
        return found != drafts.cend() ? *found : ModelNumberText::format(value);
    }

    // A change of the text; `value` keeps its number while the text does not parse.
    template <typename T> void edit(const QString& title, const QString& typed, std::optional<T>& value) {
        drafts.insert(title, typed);
        const QString trimmed = trimBlanks(typed);
        if (trimmed.isEmpty()) {
            value.reset();
            invalidFields.remove(title);
            return;
        }
        if (const std::optional<T> parsed = ModelNumberText::parse(commaAsPoint(trimmed), static_cast<T*>(nullptr))) {
            value = parsed;
            invalidFields.remove(title);
        } else {
            invalidFields.insert(title);
        }
    }

    // The value changed: the text follows unless it already reads as that value (so "0,5" stays).
    template <typename T> void resync(const QString& title, const std::optional<T>& value) {
        const QString current = commaAsPoint(text(title, value));
        if (ModelNumberText::parse(current, static_cast<T*>(nullptr)) == value) {
            return;
        }
        drafts.insert(title, ModelNumberText::format(value));
        invalidFields.remove(title);
    }

    void clear() {
        invalidFields.clear();
        drafts.clear();
    }

private:
    // Spaces and tabs only: a line break is no blank here.
    static QString trimBlanks(const QString& text);
    static QString commaAsPoint(QString text) { return text.replace(QLatin1Char(','), QLatin1Char('.')); }
};
