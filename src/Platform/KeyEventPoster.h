#pragma once

#include <QString>

// Synthetic keystrokes into the focused window of the frontmost application.
class KeyEventPoster {
public:
    enum class Chord { ControlV, ControlShiftV };

    virtual ~KeyEventPoster() = default;

    // Posts the paste chord for the target's window class; false when the events could not be
    // made or sent.
    virtual bool postPaste(const QString& windowClass) = 0;

    // Ctrl+Shift+V for terminal emulators, where Ctrl+V is a control character; Ctrl+V elsewhere.
    static Chord pasteChord(const QString& windowClass);
    static bool isTerminal(const QString& windowClass);
};
