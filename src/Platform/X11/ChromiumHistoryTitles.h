#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The page titles that a Chromium-family profile keeps in its History database (an SQLite file,
// not encrypted). Current versions leave the titles of web pages empty in their session files, so
// this is where an open tab's title is found: the title of its address's latest visit. The
// browser holds the database locked while it runs; it is never opened in place, but read whole
// into memory, bounded, and looked at there read-only.
namespace ChromiumHistoryTitles {

// A larger History file is not read; its tabs keep their addresses.
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

// The titles that the database bytes hold for those of `urls` it knows, each address once. Bytes
// that are not such a database give none; the work is bounded by the size of the bytes and of
// the addresses.
QHash<QString, QString> lookUp(const QByteArray& database, const QList<QString>& urls);

// The same from the profile's "History": a regular file of at most `maximumFileSize` bytes that
// did not change while it was read (the browser writes it in place).
QHash<QString, QString> read(const QString& profileFolder, const QList<QString>& urls);

} // namespace ChromiumHistoryTitles
