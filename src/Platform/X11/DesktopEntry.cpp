/*
 * Reads one group of a key file into a table of raw values and resolves escapes when a value is
 * asked for. An Exec line carries two layers: value() removes the string escapes, then splitExec()
 * removes the quoting. Writing goes the other way, quoteExecArgument() first and escapeValue() on
 * the whole line after it.
 */
#include "Platform/X11/DesktopEntry.h"

#include "Platform/LocalFiles.h"

namespace {

constexpr qint64 largestEntryBytes = 1024 * 1024;

const QString groupName = QStringLiteral("Desktop Entry");

// Resolves the escapes in one pass. A backslash at the very end stays, and an unknown pair keeps
// both characters, so a\sb\q becomes "a b\q".
QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        // Taking both characters at once keeps an escaped backslash from starting another escape:
        // \\s gives \s, not a backslash and a blank.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            // Not a string escape: left for the Exec quoting rules to resolve.
            out.append(c);
            out.append(next);
        }
    }
    return out;
}

// The characters that a backslash escapes inside quotes. Splitting and quoting share this set, so
// each undoes the other.
bool isExecReserved(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path) {
    // A pipe in an entry's place (the program's own autostart entry included) would hold the
    // caller for good, and no entry comes near this size.
    const LocalFiles::ReadResult read = LocalFiles::readRegularFile(path, largestEntryBytes);
    if (!read.data) {
        return std::nullopt;
    }
    return parse(*read.data);
}

DesktopEntry DesktopEntry::parse(const QByteArray& contents) {
    DesktopEntry entry;
    bool inGroup = false;
    const QStringList lines = QString::fromUtf8(contents).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            // Any other header closes the group, and a repeated header of the same name opens it
            // again into the same table.
            inGroup = trimmed.mid(1, trimmed.size() - 2) == groupName;
            continue;
        }
        // The first equals sign divides the line, so Exec=env A=b keeps "env A=b" as its value. A
        // line without one, or starting with one, is skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins; the later ones make the file invalid anyway.
        if (!entry.raw.contains(key)) {
            QString value = line.mid(equals + 1);
            // Blanks after the equals sign are not part of the value; trailing ones are kept. A
            // value that must begin with a blank therefore needs \s.
            while (!value.isEmpty() && value.front().isSpace()) {
                value.remove(0, 1);
            }
            entry.raw.insert(key, value);
        }
    }
    return entry;
}

std::optional<QString> DesktopEntry::value(const QString& key) const {
    const auto found = raw.constFind(key);
    if (found == raw.constEnd()) {
        return std::nullopt;
    }
    return unescaped(*found);
}

// For de_DE and Name this tries Name[de_DE], Name[de] and then Name; the C locale goes straight to
// the plain key. A localized key that is present but empty still wins over the later ones.
std::optional<QString> DesktopEntry::localizedValue(const QString& key, const QLocale& locale) const {
    const QString name = locale.name();
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    QStringList candidates;
    if (locale.language() != QLocale::C) {
        if (name != language) {
            candidates << name;
        }
        candidates << language;
    }
    for (const QString& candidate : candidates) {
        if (auto found = value(key + QLatin1Char('[') + candidate + QLatin1Char(']'))) {
            return found;
        }
    }
    return value(key);
}

// Walks the text with two flags: whether a quote is open and whether an argument has begun. Quoted
// and bare pieces that touch join, and an empty pair of quotes counts as an argument: a "b c"d ""
// gives "a", "b cd" and "".
QStringList DesktopEntry::splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size() && isExecReserved(exec.at(i + 1))) {
                // A backslash before any other character stays as text, and outside quotes it is
                // an ordinary character.
                current.append(exec.at(++i));
            } else {
                current.append(c);
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    // The last argument has no blank after it to end it; one whose quote was never closed is also
    // kept.
    if (inArgument) {
        arguments.append(current);
    }
    for (QString& argument : arguments) {
        // Done after the split, on each argument. Field codes such as %U are left in place for the
        // caller.
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

// Quotes even an empty argument, which would otherwise vanish in the split. The text a$b 5%
// becomes "a\$b 5%%", and escapeValue() then doubles the backslash for the file; value() and
// splitExec() lead back to the original.
QString DesktopEntry::quoteExecArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (isExecReserved(c)) {
            out.append(QLatin1Char('\\'));
        } else if (c == QLatin1Char('%')) {
            // A lone '%' would start a field code.
            out.append(QLatin1Char('%'));
        }
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString DesktopEntry::escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        switch (c.unicode()) {
        case '\\':
            out.append(QStringLiteral("\\\\"));
            break;
        case '\n':
            out.append(QStringLiteral("\\n"));
            break;
        case '\t':
            out.append(QStringLiteral("\\t"));
            break;
        case '\r':
            out.append(QStringLiteral("\\r"));
            break;
        case ' ':
            // Reading strips leading blanks up to the first other character, so escaping the first
            // one protects those behind it: two blanks and x are stored as \s, a blank and x.
            out.append(i == 0 ? QStringLiteral("\\s") : QStringLiteral(" "));
            break;
        default:
            out.append(c);
        }
    }
    return out;
}
