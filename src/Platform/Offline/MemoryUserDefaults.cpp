/*
 * Looks a key up among the stored values first and the registered defaults second, so removing a
 * stored value, or setting an invalid one, uncovers the default again.
 */
#include "Platform/Offline/MemoryUserDefaults.h"

QVariant MemoryUserDefaults::value(const QString& key) const {
    const auto it = stored.constFind(key);
    if (it != stored.constEnd()) {
        return *it;
    }
    return registered.value(key);
}

void MemoryUserDefaults::setValue(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        stored.remove(key);
        return;
    }
    stored.insert(key, value);
}

void MemoryUserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it) {
        // A later registration of the same key replaces the earlier default.
        registered.insert(it.key(), it.value());
    }
}
