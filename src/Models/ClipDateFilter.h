#pragma once

#include <QList>
#include <QString>
#include <optional>

// The copy-date part of the Paste Bar's filter; the raw value names it in code and menus.
enum class ClipDateFilter { anyTime, today, last7Days, last30Days };

const QList<ClipDateFilter>& allClipDateFilters();
QString rawValue(ClipDateFilter filter);
std::optional<ClipDateFilter> clipDateFilterFromRawValue(QStringView raw);
// The localised label.
QString label(ClipDateFilter filter);
