#pragma once

#include "Monitor/ClipCommands.h"

// The editors behind a card's "Edit": the text editor window, the colour editor and the message
// for clips that cannot be edited.
void setEditorHooks(ClipCommands::Hooks& hooks);
