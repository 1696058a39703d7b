#pragma once

#include "Platform/RunningApplication.h"

#include <QString>
#include <chrono>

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
    // How long after a paste the target goes on using the list of types it read from the clipboard then: a
    // paste key posted sooner makes it ask the new content for a type of the old. Zero for most programs;
    // looked up as the chord is.
    static std::chrono::milliseconds typeListReuse(const RunningApplication& target);
};
