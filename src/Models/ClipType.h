#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The kind of a clip; the raw value is its JSON form.
enum class ClipType { text, richText, link, image, file, color };

// Every kind, in menu order.
const QList<ClipType>& allClipTypes();
QString rawValue(ClipType type);
// None for any text other than the six raw values (case-sensitive).
std::optional<ClipType> clipTypeFromRawValue(QStringView raw);
// The localised label.
QString label(ClipType type);
QColor accent(ClipType type);
