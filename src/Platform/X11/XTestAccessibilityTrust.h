#pragma once

#include "Platform/AccessibilityTrust.h"

// On X11 any client may send synthetic keys once the server offers XTest; there is nothing to
// grant, so the prompt is never shown.
class XTestAccessibilityTrust : public AccessibilityTrust {
public:
    bool isTrusted(bool prompt) const override;
};
