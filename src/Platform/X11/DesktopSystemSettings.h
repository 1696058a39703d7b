#pragma once

#include "Platform/SystemSettings.h"

// X11 desktops keep no per-application permission for posting keys or controlling other
// programs, and their settings programs offer no address for such a pane: nothing opens.
class DesktopSystemSettings : public SystemSettings {
public:
    bool open(Pane) override { return false; }
};
