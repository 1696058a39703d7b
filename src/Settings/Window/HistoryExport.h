#pragma once

#include <QByteArray>
#include <QString>

// Writes an export of the history: the whole file replaced at once and readable by its owner
// only from the first byte, since it holds everything ever copied.
namespace HistoryExport {

// The proposed file name.
inline const QString suggestedName = QStringLiteral("Quillfen-History.json");

// False when the file could not be made owner-only, written or put in place.
bool write(const QString& path, const QByteArray& data);

} // namespace HistoryExport
