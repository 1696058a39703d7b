#pragma once

#include "Platform/BrowserSessions.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the session files in which Chromium-family browsers log their windows and tabs ("SNSS":
// a header, then records of a 16-bit size, a command byte and a pickled payload). Only the open
// windows' current pages are kept; closed tabs and windows are dropped. A torn last record (the
// browser was writing) ends the read quietly; an unknown or encrypted format fails it.
namespace SnssSessionReader {

// Files above this size are not read at all.
constexpr qint64 maximumFileSize = 32 * 1024 * 1024;

std::optional<QList<BrowserSessionWindow>> parse(const QByteArray& data);
std::optional<QList<BrowserSessionWindow>> readFile(const QString& path);

} // namespace SnssSessionReader
