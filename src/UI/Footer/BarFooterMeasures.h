#pragma once

#include "Store/BarSource.h"

#include <QtGlobal>

// Which footer the bar shows: the browser pages' footer, the selection bar while two or more clips
// are multi-selected, else the regular footer with its keyboard hints.
enum class BarFooterVariant { regular, selection, browser };

// The footer's measures at one width. Every threshold compares the footer's full width; no mode is
// kept, so resizing the bar moves between them continuously.
struct BarFooterMeasures {
    static constexpr qreal height = 42;
    static constexpr qreal regularFromWidth = 984;
    static constexpr qreal keyboardHintFrom = 860;
    static constexpr qreal clearSelectionTitleFrom = 760;
    static constexpr qreal chipsFrom = 900;
    static constexpr qreal wideFrom = 1120;

    qreal padding = 20;
    bool showsKeyboardHint = true;
    bool clearSelectionShowsTitle = true;
    bool showsChips = true;
    qreal chipWidth = 150;
    qreal chipsWidth = 330;
    bool showsBrowserNote = true;

    bool operator==(const BarFooterMeasures&) const = default;

    static BarFooterMeasures measure(qreal width) {
        BarFooterMeasures m;
        const bool wide = width >= wideFrom;
        m.padding = width < regularFromWidth ? 14 : 20;
        m.showsKeyboardHint = width >= keyboardHintFrom;
        m.clearSelectionShowsTitle = width >= clearSelectionTitleFrom;
        m.showsChips = width >= chipsFrom;
        m.chipWidth = wide ? 150 : 100;
        m.chipsWidth = wide ? 330 : 220;
        m.showsBrowserNote = wide;
        return m;
    }

    static BarFooterVariant variant(const BarSource& source, qsizetype multiSelectedCount) {
        if (source.kind == BarSource::Kind::browser)
            return BarFooterVariant::browser;
        return multiSelectedCount >= 2 ? BarFooterVariant::selection : BarFooterVariant::regular;
    }
};
