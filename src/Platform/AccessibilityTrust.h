#pragma once

// Whether the program may send keystrokes to other applications.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    // With prompt, the platform may ask the user to grant access (none does on X11).
    virtual bool isTrusted(bool prompt) const = 0;
};
