/*
 * Logs the chord and returns the scripted answer; no key event is sent from here.
 */
#include "Platform/Offline/RecordingKeyEventPoster.h"

bool RecordingKeyEventPoster::postPaste(Chord chord) {
    posts.append(chord);
    return succeeds;
}
