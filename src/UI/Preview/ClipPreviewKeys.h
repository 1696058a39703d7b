#pragma once

#include <Qt>

// What a key press does in the preview window: the arrows step through the bar's clips, Space and
// Escape close it. Everything else goes on to the window's own handling.
namespace ClipPreviewKeys {

enum class Action { pass, previous, next, close, swallow };

// `composing`: an input method holds uncommitted text in the focused item, which keeps the arrows.
Action action(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat, bool composing);

} // namespace ClipPreviewKeys
