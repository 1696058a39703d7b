/*
 * Returns each key unchanged as its text, through one shared instance made on first use.
 */
#include "Localization.h"

Localization& Localization::shared() {
    static Localization* instance = new Localization();
    return *instance;
}

QString Localization::string(const QString& key) const {
    return key;
}

QString localized(const QString& key) {
    return Localization::shared().string(key);
}
