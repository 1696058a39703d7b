#pragma once

#include "AI/AISharingConsentStore.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Store/StoreHarness.h"

#include <QDateTime>
#include <QUuid>

// The settings panes over a throw-away store, settings and AI consent of their own, with every hook
// of the environment scripted by the test.
struct SettingsPaneHarness {
    StoreHarness harness;
    ClipboardStore* store = nullptr;

    SettingsPaneHarness() {
        store = &harness.make();
        SettingsEnvironment& environment = SettingsEnvironment::shared();
        environment = SettingsEnvironment{};
        environment.settings = harness.settings.get();
        environment.store = store;
        AISharingConsentStore::setShared(std::make_unique<AISharingConsentStore>(harness.defaults));
    }
    ~SettingsPaneHarness() {
        AISharingConsentStore::setShared(nullptr);
        SettingsEnvironment::shared() = SettingsEnvironment{};
    }

    Settings& settings() { return *harness.settings; }
    SettingsEnvironment& environment() { return SettingsEnvironment::shared(); }

    // `count` text clips, the newest first, one minute apart.
    void addClips(int count) {
        QList<ClipItem> history;
        for (int n = 0; n < count; ++n) {
            ClipItem item;
            item.id = QUuid::createUuid();
            item.type = ClipType::text;
            item.text = QStringLiteral("clip %1").arg(n);
            item.createdAt = TimePoint{harness.now.secondsSinceReferenceDate - 60.0 * n};
            history.append(item);
        }
        store->setHistory(history);
    }
};
