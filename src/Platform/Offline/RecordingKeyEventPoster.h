#pragma once

#include "KeyEventPoster.h"

#include <QList>

// Records the paste chords asked for; the result is scripted.
class RecordingKeyEventPoster : public KeyEventPoster {
public:
    struct Post {
        QString windowClass;
        Chord chord;
        bool operator==(const Post&) const = default;
    };

    bool postPaste(const QString& windowClass) override;

    QList<Post> posts;
    // What postPaste answers; a failed post is still recorded.
    bool succeeds = true;
};
