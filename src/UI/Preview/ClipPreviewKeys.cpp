#include "UI/Preview/ClipPreviewKeys.h"

namespace ClipPreviewKeys {

Action action(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool composing) {
    // The keypad flag comes with the arrow keys themselves; it is not a held modifier.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && held == Qt::NoModifier && !composing) {
        return key == Qt::Key_Left ? Action::previous : Action::next;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Escape) && !(held & commandKeys)) {
        return autoRepeat ? Action::swallow : Action::close;
    }
    return Action::pass;
}

} // namespace ClipPreviewKeys
