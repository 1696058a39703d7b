/*
 * Maps each interface language to a stable identifier and a display title, and finds a language
 * again from its identifier. The reverse lookup walks the case list and compares identifiers, so
 * there is no second table to keep in step. A new language needs an entry in the list and in both
 * switches.
 */
#include "Language/AppLanguage.h"

#include "Language/Localization.h"

namespace AppLanguages {

QList<AppLanguage> allCases() {
    return {AppLanguage::System,   AppLanguage::Chinese,
            AppLanguage::English,  AppLanguage::TraditionalChinese,
            AppLanguage::Japanese, AppLanguage::German,
            AppLanguage::French,   AppLanguage::Spanish,
            AppLanguage::Korean,   AppLanguage::BrazilianPortuguese};
}

// These strings are what settings store, so changing one leaves values already saved under the old
// spelling unmatched.
QString rawValue(AppLanguage language) {
    switch (language) {
    case AppLanguage::System:
        return QStringLiteral("system");
    case AppLanguage::Chinese:
        return QStringLiteral("zh-Hans");
    case AppLanguage::English:
        return QStringLiteral("en");
    case AppLanguage::TraditionalChinese:
        return QStringLiteral("zh-Hant");
    case AppLanguage::Japanese:
        return QStringLiteral("ja");
    case AppLanguage::German:
        return QStringLiteral("de");
    case AppLanguage::French:
        return QStringLiteral("fr");
    case AppLanguage::Spanish:
        return QStringLiteral("es");
    case AppLanguage::Korean:
        return QStringLiteral("ko");
    case AppLanguage::BrazilianPortuguese:
        return QStringLiteral("pt-BR");
    }
    // Reached only by a value outside the enumeration, such as a bad cast, which is undefined
    // behaviour here. Convert stored text through fromRawValue instead.
    Q_UNREACHABLE();
}

// A case left out of allCases is not found here even if rawValue names it. "zh-Hans" gives
// Chinese, while "zh" or "EN" gives none.
std::optional<AppLanguage> fromRawValue(const QString& raw) {
    for (const AppLanguage language : allCases()) {
        if (rawValue(language) == raw) {
            return language;
        }
    }
    return std::nullopt;
}

QString title(AppLanguage language) {
    switch (language) {
    case AppLanguage::System:
        // The only title that is looked up; the others stay the same whatever language is in use.
        return localized(QStringLiteral("Follow System"));
    case AppLanguage::Chinese:
        return QStringLiteral("简体中文");
    case AppLanguage::English:
        return QStringLiteral("English");
    case AppLanguage::TraditionalChinese:
        return QStringLiteral("繁體中文");
    case AppLanguage::Japanese:
        return QStringLiteral("日本語");
    case AppLanguage::German:
        return QStringLiteral("Deutsch");
    case AppLanguage::French:
        return QStringLiteral("Français");
    case AppLanguage::Spanish:
        return QStringLiteral("Español");
    case AppLanguage::Korean:
        return QStringLiteral("한국어");
    case AppLanguage::BrazilianPortuguese:
        return QStringLiteral("Português (Brasil)");
    }
    Q_UNREACHABLE();
}

} // namespace AppLanguages
