#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace AppLanguages {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppLanguage)

// The interface-language choice. The raw value is what the user defaults store and names the string table.
enum class AppLanguage {
    System,
    Chinese,
    English,
    TraditionalChinese,
    Japanese,
    German,
    French,
    Spanish,
    Korean,
    BrazilianPortuguese,
};
Q_ENUM_NS(AppLanguage)

// Every case, in the order the language picker lists them.
QList<AppLanguage> allCases();
// "system", "zh-Hans", "en", … — also the identifier of the case.
QString rawValue(AppLanguage language);
// The case whose raw value is exactly `raw` (case-sensitive), else none.
std::optional<AppLanguage> fromRawValue(const QString& raw);
// The looked-up "Follow System" for System; every language is named in its own language.
QString title(AppLanguage language);

} // namespace AppLanguages

using AppLanguages::AppLanguage;
