/*
 * Builds a Settings object over in-memory defaults and records what it does to the outside: keys
 * written, shortcut re-registrations and side effects. A test fills the defaults and the scripted
 * answers, calls make(), and then reads the records.
 */
#pragma once

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"

#include <QList>
#include <QPair>
#include <memory>

// In-memory defaults that remember the order of writes.
class LoggingUserDefaults : public MemoryUserDefaults {
public:
    void setValue(const QString& key, const QVariant& value) override {
        // Every call is logged, a test's own preparation included, so tests clear the list before
        // make().
        writes.append(key);
        MemoryUserDefaults::setValue(key, value);
    }
    QStringList writes;
};

// Settings over logging defaults with scripted re-registration results and recorded side effects.
struct SettingsHarness {
    std::shared_ptr<LoggingUserDefaults> defaults = std::make_shared<LoggingUserDefaults>();
    QList<bool> hotkeyResults; // answers of reloadHotkey, in turn; true once used up
    QList<bool> browserResults;
    int hotkeyReloads = 0;
    int browserReloads = 0;
    QList<QPair<QString, bool>> effects;
    // Declared last and so destroyed first, while the lists and counters its callbacks use still
    // exist.
    std::unique_ptr<Settings> settings;

    Settings& make() {
        // The callbacks hold this harness's address, so it must not be moved while the settings
        // live.
        settings = std::make_unique<Settings>(
            defaults,
            [this] {
                ++hotkeyReloads;
                // With {false} scripted, the first reload fails and later ones succeed.
                return hotkeyResults.isEmpty() || hotkeyResults.takeFirst();
            },
            [this] {
                ++browserReloads;
                return browserResults.isEmpty() || browserResults.takeFirst();
            },
            Settings::SideEffects{[this](bool on) {
                                      effects.append({QStringLiteral("login"), on});
                                  },
                                  [this](bool on) {
                                      effects.append({QStringLiteral("statusItem"), on});
                                  }});
        return *settings;
    }

    QVariant stored(const QString& key) const { return defaults->stored.value(key); }
};
