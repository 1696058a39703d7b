#pragma once

#include "Language/AppLanguage.h"
#include "Language/LanguageBundle.h"

#include <QLatin1StringView>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

// Marks a key looked up later (a table of texts, a value passed around) so the key listing finds it where it is
// written.
#define LOCALIZABLE(text) QStringLiteral(text)

class QJSEngine;
class QQmlEngine;
class UserDefaults;

// The interface language: the user's choice, the language resolved from the desktop's preferred languages, and the
// lookup of every visible text by its English wording in the string table of the language in force.
class Localization : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppLanguages::AppLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(AppLanguages::AppLanguage systemLanguage READ systemLanguage NOTIFY systemLanguageChanged)
    Q_PROPERTY(AppLanguages::AppLanguage resolvedLanguage READ resolvedLanguage NOTIFY resolvedLanguageChanged)
public:
    using PreferredLanguages = std::function<QStringList()>;

    // Name of the change notification; the signal languageDidChange() carries it.
    static constexpr QLatin1StringView quillfenLanguageDidChange{"QuillfenLanguageDidChange"};
    // User defaults key holding the raw value of the choice.
    static constexpr QLatin1StringView languageKey{"norvashLanguage"};
    // Where the compiled-in string tables live, one "<raw value>.json" per language.
    static constexpr QLatin1StringView tableFolder{":/resources/Localizable"};

    // Reads the stored choice and resolves the preferred languages; writes and signals nothing.
    explicit Localization(std::shared_ptr<UserDefaults> defaults,
                          PreferredLanguages preferredLanguages = &Localization::systemPreferredLanguages,
                          QString resources = tableFolder, QObject* parent = nullptr);

    // Made on first use over the platform's user defaults and the desktop's preferred languages.
    static Localization& shared();
    // Replaces the shared object (tests); do it before any QML engine has asked for the singleton.
    static void setShared(std::unique_ptr<Localization> replacement);
    static Localization* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    AppLanguage language() const { return m_language; }
    void setLanguage(AppLanguage language);
    AppLanguage systemLanguage() const { return m_systemLanguage; }
    // The language in force: the choice, or the system's when following it. Never System.
    AppLanguage resolvedLanguage() const;

    // Resolves the preferred languages again; call when the desktop's locale changed.
    void refreshSystemLanguage();

    // The visible text for an English key in the language in force, else in English, else the key itself.
    Q_INVOKABLE QString string(const QString& key) const;

    // The first supported language of a list of language identifiers ("de-CH", "zh_TW", "pt-BR" …); English when
    // none decides.
    static AppLanguage resolve(const QStringList& preferredLanguages);
    // The string table of a language in `resources` ("<raw value>.json", else its lower-case form); a bundle
    // without a table when there is none.
    static LanguageBundle bundle(AppLanguage language, const QString& resources = tableFolder);
    // The preferred table's text, else the fallback table's, else the key.
    static QString localizedString(const QString& key, const LanguageBundle& preferred, const LanguageBundle& fallback);

    // The desktop's preferred interface languages, most preferred first, read anew on each call.
    static QStringList systemPreferredLanguages();
    // The languages gettext would use: LANGUAGE's list unless messages are in the C locale, else the message locale
    // of LC_ALL, LC_MESSAGES or LANG. Code sets and modifiers are cut off ("de_DE.UTF-8@euro" gives "de_DE"); a C
    // entry in LANGUAGE stands for English.
    static QStringList preferredLanguages(const QProcessEnvironment& environment);

Q_SIGNALS:
    void languageChanged();
    void systemLanguageChanged();
    void resolvedLanguageChanged();
    // "QuillfenLanguageDidChange": windows and menus built outside bindings re-read their texts. Emitted when the
    // choice changes, and when the system's language changes while it is followed.
    void languageDidChange();

private:
    std::shared_ptr<UserDefaults> defaults;
    PreferredLanguages preferredLanguagesSource;
    QString resources;
    AppLanguage m_systemLanguage = AppLanguage::English;
    AppLanguage m_language = AppLanguage::System;
};

// Shorthand for Localization::shared().string(key).
QString localized(const QString& key);
// The text of `key` with "%d" replaced by `count`, written in the interface language's locale.
QString localizedWithCount(const QString& key, qlonglong count);
