#pragma once

#include "Platform/KeyEventPoster.h"

// Posts the paste chord through the XTest extension, as if typed: modifiers the user still holds
// are released first and pressed again afterwards, so Shift from the bar's own shortcut does not
// turn Ctrl+V into Ctrl+Shift+V.
class XTestKeyEventPoster : public KeyEventPoster {
public:
    bool postPaste(Chord chord) override;
};
