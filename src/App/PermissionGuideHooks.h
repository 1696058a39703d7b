#pragma once

#include "App/AppController.h"
#include "Monitor/PasteCommands.h"

#include <QPointer>

// What the paste commands need of the paste-permission guide after a paste that could not post
// its keystroke: the shared state checked again, and the guide.
void setPermissionGuideHooks(PasteCommands::Hooks& hooks, QPointer<AppController> weak);
