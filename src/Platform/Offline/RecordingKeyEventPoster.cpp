#include "RecordingKeyEventPoster.h"

bool RecordingKeyEventPoster::postPaste(const QString& windowClass) {
    posts.append({windowClass, pasteChord(windowClass)});
    return succeeds;
}
