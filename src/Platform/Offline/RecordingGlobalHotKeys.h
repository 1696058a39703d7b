#pragma once

#include "Platform/GlobalHotKeys.h"

#include <QList>
#include <QSet>

// Records registrations; tests fire them with fire(), and can refuse chosen combinations.
class RecordingGlobalHotKeys : public GlobalHotKeys {
    Q_OBJECT
public:
    struct Registration {
        Handle handle;
        quint32 identifier;
        int keyCode;
        int modifiers;
    };

    using GlobalHotKeys::GlobalHotKeys;

    std::optional<Handle> registerHotKey(quint32 identifier, int keyCode, int modifiers) override;
    void unregisterHotKey(Handle handle) override;

    // Fires every registration of the identifier.
    void fire(quint32 identifier);
    bool isRegistered(int keyCode, int modifiers) const;

    QList<Registration> active;
    // Combinations (keyCode, modifiers) the fake system refuses to register.
    QSet<QPair<int, int>> refused;
    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    Handle next = 1;
};
