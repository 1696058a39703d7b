#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// The [Desktop Entry] group of a freedesktop.org desktop entry file, read and written by the
// escaping and quoting rules of freedesktop.org desktop entries.
class DesktopEntry {
public:
    // None when the file cannot be read, is not a regular file (never waited on) or is larger
    // than any entry.
    static std::optional<DesktopEntry> read(const QString& path);
    static DesktopEntry parse(const QByteArray& contents);

    // The value of the key with its escapes resolved.
    std::optional<QString> value(const QString& key) const;
    // The value for the locale (Key[lang_COUNTRY], then Key[lang]), else the plain value.
    std::optional<QString> localizedValue(const QString& key, const QLocale& locale) const;
    bool isTrue(const QString& key) const { return value(key) == QLatin1String("true"); }

    // An Exec value split into its arguments, quotes and escapes removed.
    static QStringList splitExec(const QString& exec);
    // One argument for an Exec value, quoted so any character survives.
    static QString quoteExecArgument(const QString& argument);
    // A text made safe to stand as a value (backslashes, line breaks, leading blank).
    static QString escapeValue(const QString& value);

private:
    QHash<QString, QString> raw;
};
