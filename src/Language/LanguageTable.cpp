#include "Language/LanguageTable.h"

#include "Language/Localization.h"

#include <QJSEngine>

QString LanguageTable::string(const QString& key) const {
    return Localization::shared().string(key);
}

Language::Language(QObject* parent) : QObject(parent) {
    connect(&Localization::shared(), &Localization::resolvedLanguageChanged, this, &Language::tableChanged);
}

Language* Language::create(QQmlEngine*, QJSEngine*) {
    // One per engine: each follows the shared localisation, which a test may replace before it starts an engine.
    return new Language;
}
