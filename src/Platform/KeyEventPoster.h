#pragma once

#include "Platform/RunningApplication.h"

#include <QString>

// Synthetic keystrokes into the focused window of the frontmost application.
class KeyEventPoster {
public:
    // Ctrl+V in ordinary applications; Ctrl+Shift+V in the terminals that take it, where Ctrl+V is
    // a control character; Shift+Insert in the X terminals that have no Ctrl+Shift+V and paste the
    // primary selection with it.
    enum class Chord { ControlV, ControlShiftV, ShiftInsert };

    virtual ~KeyEventPoster() = default;

    // Posts the chord; false when the events could not be made or sent.
    virtual bool postPaste(Chord chord) = 0;

    // The chord the target pastes with: looked up by its window class, else by its desktop-file id.
    static Chord pasteChord(const RunningApplication& target);
    // The chord of one identifier (window class or desktop-file id, in any case); Ctrl+V for one
    // that is no known terminal.
    static Chord pasteChord(const QString& identifier);
    // What the chord pastes is the primary selection, not the clipboard.
    static bool pastesPrimarySelection(Chord chord) { return chord == Chord::ShiftInsert; }
};
