/*
 * Compares the login item's status with the wanted state, registers or unregisters it only where
 * they differ, and logs the error if one comes back.
 */
#include "Util/LaunchAtLogin.h"

#include "Platform/LoginItem.h"
#include "Platform/PlatformServices.h"
#include "Platform/SystemLog.h"

namespace LaunchAtLogin {

void set(bool enabled, LoginItem& item, SystemLog& log) {
    const LoginItem::Status status = item.status();
    std::optional<QString> error;
    if (enabled) {
        if (status == LoginItem::Status::Enabled) {
            return;
        }
        error = item.registerItem();
    } else {
        // Any status but `Enabled` counts as off, so there is nothing to unregister, though
        // enabling from it does register.
        if (status != LoginItem::Status::Enabled) {
            return;
        }
        error = item.unregisterItem();
    }
    if (error) {
        log.write(QStringLiteral("Quillfen: LaunchAtLogin toggle failed: ") + *error);
    }
}

void set(bool enabled) {
    auto& services = Platform::services();
    if (services.loginItem && services.systemLog) {
        set(enabled, *services.loginItem, *services.systemLog);
    }
}

} // namespace LaunchAtLogin
