/*
 * Picks the language in force from a stored choice or the desktop's preferred languages, and turns
 * English keys into visible text. Environment variables become a list of language names, resolve()
 * reduces that list to one supported language, and each lookup asks that language's table before
 * the English one. Choice and system language are kept apart, so while the user has a fixed choice
 * a change of the desktop's language is recorded without altering the texts. The free functions at
 * the end go through the one shared object, which is made on first use unless setShared() has
 * supplied it.
 */
#include "Language/Localization.h"

#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"

#include <QFileInfo>
#include <QLocale>
#include <QQmlEngine>

namespace {

// Returns a reference to the static pointer itself, so shared() and setShared() can both assign
// through it.
Localization*& sharedInstance() {
    static Localization* instance = nullptr;
    return instance;
}

} // namespace

Localization::Localization(std::shared_ptr<UserDefaults> defaults, PreferredLanguages preferredLanguages,
                           QString resources, QObject* parent)
    : QObject(parent), defaults(std::move(defaults)), preferredLanguagesSource(std::move(preferredLanguages)),
      resources(std::move(resources)) {
    // The parameter of the same name has been moved from by now and is null, hence the explicit
    // member access.
    if (this->defaults) {
        if (const auto stored = this->defaults->string(languageKey)) {
            // A stored value that names no language counts as following the system.
            m_language = AppLanguages::fromRawValue(*stored).value_or(AppLanguage::System);
        }
    }
    // An empty callable acts like an empty list, which resolves to English.
    m_systemLanguage = resolve(preferredLanguagesSource ? preferredLanguagesSource() : QStringList());
}

Localization& Localization::shared() {
    Localization*& instance = sharedInstance();
    if (!instance) {
        instance = new Localization(Platform::services().userDefaults);
    }
    return *instance;
}

// The old object is deleted here, so references obtained from shared() earlier dangle and
// connections to it end. Passing null makes the next shared() call build a default object.
void Localization::setShared(std::unique_ptr<Localization> replacement) {
    Localization*& instance = sharedInstance();
    delete instance;
    instance = replacement.release();
}

Localization* Localization::create(QQmlEngine*, QJSEngine*) {
    Localization* instance = &shared();
    // C++ code uses the same object, so the QML engine must not delete it when the engine goes
    // away.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

AppLanguage Localization::resolvedLanguage() const {
    // resolve() returns only concrete languages, so the system branch cannot yield System either.
    return m_language == AppLanguage::System ? m_systemLanguage : m_language;
}

void Localization::setLanguage(AppLanguage language) {
    if (language == m_language) {
        return;
    }
    // Taken before the assignment, since resolvedLanguage() reads m_language. If the system
    // resolves to German, going from System to German emits languageChanged() but not
    // resolvedLanguageChanged().
    const AppLanguage before = resolvedLanguage();
    m_language = language;
    Q_EMIT languageChanged();
    if (resolvedLanguage() != before) {
        Q_EMIT resolvedLanguageChanged();
    }
    if (defaults) {
        defaults->setValue(languageKey, AppLanguages::rawValue(language));
    }
    // Also when switching between System and the language the system resolves to: the texts stay, but whatever
    // shows the choice itself must update.
    Q_EMIT languageDidChange();
}

// The members are updated before any signal goes out, so a slot that reads them back sees the new
// language. With a fixed choice only systemLanguageChanged() is emitted.
void Localization::refreshSystemLanguage() {
    const AppLanguage resolved = resolve(preferredLanguagesSource ? preferredLanguagesSource() : QStringList());
    if (resolved == m_systemLanguage) {
        return;
    }
    const AppLanguage before = resolvedLanguage();
    m_systemLanguage = resolved;
    Q_EMIT systemLanguageChanged();
    if (resolvedLanguage() != before) {
        Q_EMIT resolvedLanguageChanged();
    }
    if (m_language == AppLanguage::System) {
        Q_EMIT languageDidChange();
    }
}

QString Localization::string(const QString& key) const {
    // Each call looks up the language anew, so a switch needs no reset here. With English in force
    // both bundles hold the same table.
    return localizedString(key, bundle(resolvedLanguage(), resources), bundle(AppLanguage::English, resources));
}

// List order decides: the first entry that matches a supported language wins, and unsupported ones
// are passed over. For "pt_PT", "fr_CH" the first has no match and the result is French.
AppLanguage Localization::resolve(const QStringList& preferredLanguages) {
    for (const QString& entry : preferredLanguages) {
        // Both spellings are brought to one form: "zh_TW" and "zh-tw" each give the parts "zh" and
        // "tw".
        const QString normal = entry.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        const QStringList parts = normal.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        const QString first = parts.value(0);
        const auto has = [&parts](const char* part) { return parts.contains(QLatin1StringView(part)); };
        if (first == QLatin1StringView("zh")) {
            // A script subtag outranks the region, so "zh-Hans-HK" is Chinese although "zh-HK"
            // alone is TraditionalChinese. Plain "zh" is Chinese.
            if (has("hant")) {
                return AppLanguage::TraditionalChinese;
            }
            if (has("hans")) {
                return AppLanguage::Chinese;
            }
            return has("tw") || has("hk") || has("mo") ? AppLanguage::TraditionalChinese : AppLanguage::Chinese;
        }
        if (first == QLatin1StringView("ja")) {
            return AppLanguage::Japanese;
        }
        if (first == QLatin1StringView("de")) {
            return AppLanguage::German;
        }
        if (first == QLatin1StringView("fr")) {
            return AppLanguage::French;
        }
        if (first == QLatin1StringView("es")) {
            return AppLanguage::Spanish;
        }
        if (first == QLatin1StringView("ko")) {
            return AppLanguage::Korean;
        }
        // Portuguese of Portugal has no table; a later entry may still name a language that has one.
        if (first == QLatin1StringView("pt") && (parts.size() == 1 || has("br"))) {
            return AppLanguage::BrazilianPortuguese;
        }
        if (normal == QLatin1StringView("en") || normal.startsWith(QLatin1StringView("en-"))) {
            return AppLanguage::English;
        }
    }
    return AppLanguage::English;
}

LanguageBundle Localization::bundle(AppLanguage language, const QString& resources) {
    const QString raw = AppLanguages::rawValue(language);
    // The first existing file is final: if it does not decode, the bundle has no entries and the
    // lower-case name is not tried.
    for (const QString& name : {raw, raw.toLower()}) {
        const QString path = resources + QLatin1Char('/') + name + QLatin1StringView(".json");
        if (QFileInfo::exists(path)) {
            return LanguageBundle(path);
        }
    }
    return LanguageBundle();
}

QString Localization::localizedString(const QString& key, const LanguageBundle& preferred,
                                      const LanguageBundle& fallback) {
    // Tests for presence, not for content, so an empty translation is returned as it is and does
    // not fall through to English.
    if (auto text = preferred.string(key)) {
        return *text;
    }
    return fallback.string(key).value_or(key);
}

QStringList Localization::systemPreferredLanguages() {
    return preferredLanguages(QProcessEnvironment::systemEnvironment());
}

QStringList Localization::preferredLanguages(const QProcessEnvironment& environment) {
    const auto variable = [&environment](const char* name) { return environment.value(QLatin1StringView(name)); };
    // "de_DE.UTF-8@euro" gives "de_DE"; the C locale gives nothing.
    const auto localeName = [](const QString& name) {
        const QString language = name.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
        const bool plain = language == QLatin1StringView("C") || language == QLatin1StringView("POSIX");
        return plain ? QString() : language;
    };
    // An empty variable counts as unset, so LC_ALL="" lets LC_MESSAGES decide, and then LANG.
    QString messages = variable("LC_ALL");
    if (messages.isEmpty()) {
        messages = variable("LC_MESSAGES");
    }
    if (messages.isEmpty()) {
        messages = variable("LANG");
    }
    const QString messageLanguage = localeName(messages);
    // Like gettext, the C locale means untranslated messages whatever LANGUAGE says.
    if (messageLanguage.isEmpty()) {
        return {};
    }
    QStringList languages;
    // With LANG="de_DE.UTF-8" and LANGUAGE="fr:C:es" the result is "fr", "en"; "es" is never
    // reached and LANG only serves when LANGUAGE names nothing.
    for (const QString& entry : variable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString name = localeName(entry);
        // A C entry ends the list: gettext shows the untranslated (English) text from there on.
        if (name.isEmpty()) {
            languages.append(QStringLiteral("en"));
            break;
        }
        languages.append(name);
    }
    if (languages.isEmpty()) {
        languages.append(messageLanguage);
    }
    return languages;
}

QString localized(const QString& key) {
    return Localization::shared().string(key);
}

QString localizedWithCount(const QString& key, qlonglong count) {
    // Digits and grouping follow the interface language rather than the desktop's locale: 1234 is
    // written "1.234" in German. Every "%d" in the text is replaced.
    const QLocale locale(AppLanguages::rawValue(Localization::shared().resolvedLanguage()));
    return localized(key).replace(QLatin1String("%d"), locale.toString(count));
}
