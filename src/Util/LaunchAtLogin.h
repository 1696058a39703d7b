#pragma once

class LoginItem;
class SystemLog;

// Switches the program's login item; failures go to the system log only.
namespace LaunchAtLogin {

void set(bool enabled, LoginItem& item, SystemLog& log);
// Uses the platform services in use.
void set(bool enabled);

} // namespace LaunchAtLogin
