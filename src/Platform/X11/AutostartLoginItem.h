#pragma once

#include "Platform/LoginItem.h"

// The program's XDG autostart entry, $XDG_CONFIG_HOME/autostart/quillfen.desktop. The entry
// counts as enabled only when it starts this very binary and the desktop has not switched it off.
class AutostartLoginItem : public LoginItem {
public:
    // By default the standard entry path and the running binary.
    explicit AutostartLoginItem(QString entryPath = defaultEntryPath(), QString executable = {});

    Status status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    static QString defaultEntryPath();
    // The whole entry written for the executable.
    static QByteArray entryContents(const QString& executable);

private:
    QString entryPath;
    QString executable;
};
