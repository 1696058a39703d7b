#pragma once

#include "Platform/UserDefaults.h"

#include <QHash>
#include <QSettings>

// User defaults over an INI file ($XDG_CONFIG_HOME/Quillfen/Quillfen.conf unless a path is given).
class SettingsUserDefaults : public UserDefaults {
public:
    SettingsUserDefaults();
    explicit SettingsUserDefaults(const QString& iniPath);

    QVariant value(const QString& key) const override;
    bool hasStoredValue(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    void registerDefaults(const QVariantMap& defaults) override;
    bool synchronize() override;

    static QString defaultPath();

private:
    mutable QSettings settings;
    QHash<QString, QVariant> registered;
};
