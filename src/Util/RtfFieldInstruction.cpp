/*
 * Reads and writes the instruction of a HYPERLINK field. hyperlinkTarget() splits the text with
 * tokens() and walks the parts for an address and a bookmark. hyperlink() goes the other way and
 * escapes the target in just the way tokens() undoes.
 */
#include "Util/RtfFieldInstruction.h"

#include <QStringList>

namespace {

struct Token {
    QString text;
    // Tells a quoted "\l" or "HYPERLINK", which is plain text, from the bare switch or keyword.
    bool quoted = false;
};

// Field arguments are words or quoted strings; inside quotes a backslash takes the next character as it is.
QList<Token> tokens(const QString& instruction) {
    QList<Token> result;
    qsizetype i = 0;
    const qsizetype size = instruction.size();
    while (i < size) {
        if (instruction.at(i).isSpace()) {
            ++i;
            continue;
        }
        Token token;
        if (instruction.at(i) == u'"') {
            token.quoted = true;
            ++i;
            while (i < size && instruction.at(i) != u'"') {
                if (instruction.at(i) == u'\\' && i + 1 < size) {
                    ++i;
                }
                token.text.append(instruction.at(i++));
            }
            // Steps over the closing quote. After an unclosed string this moves past `size`, which
            // still ends the outer loop.
            ++i;
        } else {
            while (i < size && !instruction.at(i).isSpace()) {
                token.text.append(instruction.at(i++));
            }
        }
        result.append(token);
    }
    return result;
}

} // namespace

std::optional<QString> RtfFieldInstruction::hyperlinkTarget(const QString& instruction) {
    const QList<Token> parts = tokens(instruction);
    if (parts.isEmpty() || parts.first().quoted ||
        parts.first().text.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    std::optional<QString> address;
    std::optional<QString> bookmark;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const Token& part = parts.at(i);
        const bool isSwitch = !part.quoted && part.text.size() == 2 && part.text.startsWith(u'\\');
        if (!isSwitch) {
            if (!address) {
                address = part.text;
            }
            continue;
        }
        const QChar letter = part.text.at(1).toLower();
        if (letter == u'l' && i + 1 < parts.size()) {
            bookmark = parts.at(++i).text;
        } else if ((letter == u'o' || letter == u't') && i + 1 < parts.size()) {
            // Steps over the switch's argument so that it is not taken for the address: HYPERLINK
            // \o "tip" "a.htm" gives a.htm.
            ++i;
        }
    }
    QString target = address.value_or(QString());
    if (bookmark && !bookmark->isEmpty()) {
        // Address a.htm with \l "top" gives a.htm#top; without an address the target is #top.
        target += u'#' + *bookmark;
    }
    if (target.isEmpty()) {
        return std::nullopt;
    }
    return target;
}

QString RtfFieldInstruction::hyperlink(const QString& target) {
    QString quoted = target;
    // Backslashes must be doubled first: done second, this would also double those put before
    // quotes, and the quote would then end the string early.
    quoted.replace(u'\\', QLatin1String("\\\\"));
    quoted.replace(u'"', QLatin1String("\\\""));
    return QLatin1String("HYPERLINK \"") + quoted + u'"';
}
