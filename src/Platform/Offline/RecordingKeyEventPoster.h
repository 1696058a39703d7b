#pragma once

#include "Platform/KeyEventPoster.h"

#include <QList>

// Records the paste chords asked for; the result is scripted.
class RecordingKeyEventPoster : public KeyEventPoster {
public:
    bool postPaste(Chord chord) override;

    QList<Chord> posts;
    // What postPaste answers; a failed post is still recorded.
    bool succeeds = true;
};
