/*
 * Counts each call before looking at the scripted failure, so refused attempts are counted too;
 * the status changes only on success.
 */
#include "Platform/Offline/MemoryLoginItem.h"

std::optional<QString> MemoryLoginItem::registerItem() {
    ++registerCalls;
    if (registerFailure) {
        return registerFailure;
    }
    current = Status::Enabled;
    return std::nullopt;
}

std::optional<QString> MemoryLoginItem::unregisterItem() {
    ++unregisterCalls;
    if (unregisterFailure) {
        return unregisterFailure;
    }
    current = Status::NotRegistered;
    return std::nullopt;
}
