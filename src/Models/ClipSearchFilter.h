#pragma once

#include "Models/ClipDateFilter.h"
#include "Models/ClipType.h"
#include "Models/UnicodeText.h"

#include <QString>
#include <optional>

// The Paste Bar's filter. Never stored; the default value is the empty filter.
struct ClipSearchFilter {
    std::optional<ClipType> type;          // absent: every kind
    std::optional<QString> sourceBundleID; // absent: every source application
    ClipDateFilter date = ClipDateFilter::anyTime;

    bool operator==(const ClipSearchFilter& other) const {
        return type == other.type && UnicodeText::equal(sourceBundleID, other.sourceBundleID) && date == other.date;
    }
};
