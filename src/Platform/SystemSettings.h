#pragma once

// Panes of the desktop's own settings that the program points the user to.
class SystemSettings {
public:
    enum class Pane {
        // Where the user allows the program to post keystrokes into other applications.
        accessibility,
        // Where the user allows the program to control other applications.
        automation,
        // The privacy and security overview.
        privacyAndSecurity,
    };

    virtual ~SystemSettings() = default;

    // True only when the desktop showed the pane; on false the caller shows its own guidance.
    virtual bool open(Pane pane) = 0;
};
