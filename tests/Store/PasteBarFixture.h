/*
 * Builds clips with predictable identifiers and times, and a store to put them in. Small integers
 * stand for clips: id() turns one into a fixed QUuid and the other helpers build on it, so an
 * expected result can be written as plain numbers. Fixture joins a store to in-memory settings and
 * to clockNow, which a test changes to move the store's time.
 */
#pragma once

#include "Platform/Offline/MemoryUserDefaults.h"
#include "Settings/Model/Settings.h"
#include "Store/ClipboardStore.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <QUuid>
#include <initializer_list>
#include <memory>

namespace PasteBar {

// Readable identifiers: id(1) .. id(99).
inline QUuid id(int n) {
    // The number is padded to two digits to fill the last group of twelve: id(7) ends in 07,
    // id(42) in 42.
    return QUuid(QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(n, 2, 10, QLatin1Char('0')));
}

inline QSet<QUuid> idSet(std::initializer_list<int> numbers) {
    QSet<QUuid> set;
    for (const int n : numbers) {
        set.insert(id(n));
    }
    return set;
}

inline std::optional<QUuid> optionalID(int n) {
    return n == 0 ? std::nullopt : std::optional<QUuid>(id(n));
}

inline QList<QUuid> idsOf(const QList<ClipItem>& items) {
    QList<QUuid> ids;
    for (const ClipItem& item : items) {
        ids.append(item.id);
    }
    return ids;
}

inline QList<QUuid> idList(std::initializer_list<int> numbers) {
    QList<QUuid> ids;
    for (const int n : numbers) {
        ids.append(id(n));
    }
    return ids;
}

// A noon in June, clear of daylight-saving changes in most zones.
inline QDateTime localNoon() {
    return QDateTime(QDate(2024, 6, 15), QTime(12, 0));
}

inline ClipItem textClip(int n, const QString& text, const QDateTime& created = localNoon()) {
    ClipItem clip;
    clip.id = id(n);
    clip.type = ClipType::text;
    clip.text = text;
    clip.createdAt = TimePoint::fromDateTime(created);
    return clip;
}

// A store over a throw-away folder whose clock the test sets.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    TimePoint clockNow = TimePoint::fromDateTime(localNoon());
    // Declared last so that it is destroyed first, while the settings and the folder it was given
    // still exist.
    std::unique_ptr<ClipboardStore> store;

    Fixture() {
        settings = std::make_unique<Settings>(
            std::make_shared<MemoryUserDefaults>(), [] { return true; }, [] { return true; },
            Settings::SideEffects{[](bool) {}, [](bool) {}});
        // The clock lambda holds this, so the fixture must stay at one address while the store
        // lives.
        store = std::make_unique<ClipboardStore>(dir.path(), nullptr, false, nullptr, settings.get(),
                                                 [this] { return clockNow; });
    }

    // Clips 1..count with texts "apple 1".. followed by the given extra clips.
    void setApples(int count, const QList<ClipItem>& extra = {}) {
        QList<ClipItem> history;
        for (int n = 1; n <= count; ++n) {
            history.append(textClip(n, QStringLiteral("apple %1").arg(n)));
        }
        // Extra clips need numbers above count, or two clips would share an identifier.
        history.append(extra);
        store->setHistory(history);
    }
};

} // namespace PasteBar
