#pragma once

#include "App/AppController.h"
#include "Monitor/ClipCommands.h"

#include <QPointer>

// The editors behind a card's "Edit": the text editor window, the colour editor and the message
// for clips that cannot be edited. The controller knows the open text editor for Quit.
void setEditorHooks(ClipCommands::Hooks& hooks, QPointer<AppController> controller);

// How the program's rich-text fields (the editor's text) take HTML pasted from elsewhere: through the guarded import,
// with the time the editor's own HTML gets, else as plain text.
void setRichTextPaste();
