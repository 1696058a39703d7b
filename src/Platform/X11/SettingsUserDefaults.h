#pragma once

#include "Platform/UserDefaults.h"

#include <QHash>
#include <QSet>
#include <QSettings>
#include <functional>
#include <memory>

// User defaults over an INI file ($XDG_CONFIG_HOME/Quillfen/Quillfen.conf unless a path is given).
// The file is read and written only while it, or the file its link names, is a regular file of a
// settings file's size or absent, and readable; anything else (a pipe, a device, a folder, another
// owner's file, a file far larger than settings ever are) is told, left as it is, never read whole
// and never waited on: the run keeps its values in memory over the registered defaults. QSettings'
// lock file beside it follows the same rule; while it does not, values are read but kept in memory.
class SettingsUserDefaults : public UserDefaults {
public:
    // Far beyond any settings file the program writes (a full model library is under 1 MiB); what
    // QSettings would read whole and hold for the run.
    static constexpr qint64 largestFileBytes = 16 * 1024 * 1024;
    // A lock holds a few short lines; QLockFile reads them line by line before it takes over a stale one.
    static constexpr qint64 largestLockBytes = 64 * 1024;

    // Where a file that is not used is told (the system log); warnings go to standard error besides.
    using Tell = std::function<void(const QString& line)>;

    explicit SettingsUserDefaults(Tell tell = {});
    explicit SettingsUserDefaults(const QString& iniPath, Tell tell = {});
    ~SettingsUserDefaults() override;

    QVariant value(const QString& key) const override;
    bool hasStoredValue(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    void registerDefaults(const QVariantMap& defaults) override;
    bool synchronize() override;
    bool storedValuesReadable() const override { return readable; }
    QString location() const override { return path; }
    void setSaveRefusedHandler(SaveRefused handler) override;

    static QString defaultPath();

private:
    // False, and told once, when the file or its lock has stopped being one that may be written.
    bool fileUsable();
    // True the first time `line` is told.
    bool tellOnce(const QString& line);
    void refuseSaving(const QString& file, bool tooLarge, const QString& line);

    QString path;
    QString lockPath;
    Tell tell;
    bool readable = true;
    QSet<QString> told;
    SaveRefused saveRefused;
    QList<std::pair<QString, bool>> refusedBeforeHandler;
    // None while the file cannot be used; values set meanwhile live in `unsaved`.
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<QObject> syncGuard;
    QHash<QString, QVariant> unsaved;
    QHash<QString, QVariant> registered;
};
