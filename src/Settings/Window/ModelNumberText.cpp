/*
 * Converts between the numeric fields' text and their values. Parsing checks the whole text
 * against a pattern before converting, and gives nothing for bad or out-of-range input.
 */
#include "Settings/Window/ModelNumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace ModelNumberText {

// The unused pointer only selects the overload by number type.
std::optional<qint64> parse(const QString& text, qint64*) {
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!integer.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits alone are not enough: 9223372036854775808 matches the pattern but exceeds qint64 and
    // gives nothing.
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<double> parse(const QString& text, double*) {
    // Takes "1.", ".5" and "1e-3"; refuses ".", "nan" and "1,5".
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

QString format(qint64 value) {
    return QString::number(value);
}

QString format(double value) {
    if (!std::isfinite(value)) {
        return std::isnan(value) ? QStringLiteral("nan") : value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    const double magnitude = std::fabs(value);
    // Beyond 2^53 whole numbers are no longer exact, so the text says so with an exponent.
    if (magnitude != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0)) {
        // "1.5e+20": the shortest digits, with at least two exponent digits.
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        // Skips the "e" and its sign: in "1.5e+20" the "e" is at 3, so the exponent starts at 5.
        QString exponent = text.mid(e + 2);
        while (exponent.size() < 2) {
            exponent.prepend(QLatin1Char('0'));
        }
        return text.left(e + 2) + exponent;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // Marks a whole value as a decimal: 1 becomes "1.0".
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace ModelNumberText

QString ModelNumberDrafts::trimBlanks(const QString& text) {
    // Strips only spaces and tabs; a line break stays, unlike with QString::trimmed.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) {
        ++start;
    }
    // Stopping at start keeps an all-blank text from running past its beginning; the result is
    // empty.
    while (end > start && blank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}
