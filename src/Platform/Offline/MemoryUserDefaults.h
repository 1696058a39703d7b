#pragma once

#include "Platform/UserDefaults.h"

#include <QHash>

// In-memory defaults for tests and offscreen runs.
class MemoryUserDefaults : public UserDefaults {
public:
    QVariant value(const QString& key) const override;
    bool hasStoredValue(const QString& key) const override { return stored.contains(key); }
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override { stored.remove(key); }
    void registerDefaults(const QVariantMap& defaults) override;
    bool synchronize() override {
        ++synchronizeCalls;
        return synchronizeSucceeds;
    }

    bool storedValuesReadable() const override { return readable; }
    QString location() const override { return file; }

    QHash<QString, QVariant> stored;
    QHash<QString, QVariant> registered;
    // What storedValuesReadable() answers, for tests of a settings file that could not be read.
    bool readable = true;
    // What location() answers: a file the values would be kept in, for tests of what goes beside it.
    QString file;
    // What synchronize() answers, for tests of a disk that refuses the write.
    bool synchronizeSucceeds = true;
    int synchronizeCalls = 0;
};
