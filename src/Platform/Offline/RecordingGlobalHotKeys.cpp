/*
 * Keeps a list of active registrations in place of real hot keys. A combination is refused when
 * tests listed it or it is already active; unregistering frees it again, while handles keep
 * counting up and are not reused.
 */
#include "Platform/Offline/RecordingGlobalHotKeys.h"

std::optional<GlobalHotKeys::Handle> RecordingGlobalHotKeys::registerHotKey(quint32 identifier, int keyCode,
                                                                            int modifiers) {
    ++registerCalls;
    if (refused.contains({keyCode, modifiers}) || isRegistered(keyCode, modifiers)) {
        return std::nullopt;
    }
    const Handle handle = next++;
    active.append({handle, identifier, keyCode, modifiers});
    return handle;
}

void RecordingGlobalHotKeys::unregisterHotKey(Handle handle) {
    ++unregisterCalls;
    active.removeIf([handle](const Registration& r) { return r.handle == handle; });
}

void RecordingGlobalHotKeys::fire(quint32 identifier) {
    for (const auto& r : std::as_const(active)) {
        if (r.identifier == identifier) {
            Q_EMIT pressed(identifier);
            // One press gives one signal, even if several registrations share the identifier.
            return;
        }
    }
}

bool RecordingGlobalHotKeys::isRegistered(int keyCode, int modifiers) const {
    for (const auto& r : active) {
        if (r.keyCode == keyCode && r.modifiers == modifiers) {
            return true;
        }
    }
    return false;
}
