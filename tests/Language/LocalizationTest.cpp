/*
 * Checks how a Localization settles on a language and finds its texts. The choice stored in the
 * defaults wins unless it is System, in which case the system's preferred list is resolved to a
 * supported language; a lookup then tries that language's table, the English table and at last the
 * key itself. Most tests build a private Fixture and run once per data row, counting signals with
 * spies. The last two go through the shared instance that QML reads, so they have to undo what
 * they change there.
 */
#include "Language/Localization.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// The macro is joined to the folder name by the compiler, so it has to be a string literal. The
// lookup rows depend on what this folder holds: usable English, Japanese and Chinese tables, a
// German one that cannot be decoded, and none for French or Traditional Chinese.
const QString fixtureTables = QStringLiteral(QUILLFEN_TEST_DATA "/Localizable");

// A localisation over in-memory defaults, the fixture tables and a system language list the test can change.
struct Fixture {
    // Shared with each localization made from the fixture, so a test can store a choice
    // beforehand, inspect it afterwards, or make a second localization that starts from what the
    // first one stored.
    std::shared_ptr<MemoryUserDefaults> defaults = std::make_shared<MemoryUserDefaults>();
    QStringList system{QStringLiteral("en-US")};

    // The language list is read through a lambda that holds this fixture's address, so a later
    // change to system is visible to the localization. For the same reason the fixture must
    // outlive what it makes; the tests declare it first so that it is destroyed last.
    std::unique_ptr<Localization> make(const QString& tables = fixtureTables) {
        return std::make_unique<Localization>(
            defaults, [this] { return system; }, tables);
    }
};

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row;
// QFETCH finds the columns by name and type, so both must match the addColumn calls.
class LocalizationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolvesPreferredLanguages_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<AppLanguage>("expected");
        const auto row = [](const char* name, const QStringList& list, AppLanguage language) {
            QTest::newRow(name) << list << language;
        };
        row("empty list", {}, AppLanguage::English);
        row("en-GB", {"en-GB"}, AppLanguage::English);
        row("fr-CA", {"fr-CA"}, AppLanguage::French);
        row("es-419", {"es-419"}, AppLanguage::Spanish);
        row("de-CH", {"de-CH"}, AppLanguage::German);
        row("ko-KR", {"ko-KR"}, AppLanguage::Korean);
        // A script decides before the region: zh-Hant-CN is Traditional and zh-Hans-HK Simplified,
        // whatever their regions suggest. Without a script, TW, HK and MO mean Traditional, while
        // SG or no region at all means Simplified.
        row("zh-Hant-CN", {"zh-Hant-CN"}, AppLanguage::TraditionalChinese);
        row("zh-TW", {"zh-TW"}, AppLanguage::TraditionalChinese);
        row("zh-HK", {"zh-HK"}, AppLanguage::TraditionalChinese);
        row("zh-MO", {"zh-MO"}, AppLanguage::TraditionalChinese);
        row("zh-SG", {"zh-SG"}, AppLanguage::Chinese);
        row("zh", {"zh"}, AppLanguage::Chinese);
        row("zh-Hans-HK", {"zh-Hans-HK"}, AppLanguage::Chinese);
        row("pt", {"pt"}, AppLanguage::BrazilianPortuguese);
        row("pt-BR", {"pt-BR"}, AppLanguage::BrazilianPortuguese);
        row("pt-Latn-BR", {"pt-Latn-BR"}, AppLanguage::BrazilianPortuguese);
        // European Portuguese is not served by the Brazilian texts: it is skipped like an
        // unsupported language and the next entry is tried. Plain pt, in contrast, counts as
        // Brazilian.
        row("pt-PT alone", {"pt-PT"}, AppLanguage::English);
        row("pt-PT then ja", {"pt-PT", "ja"}, AppLanguage::Japanese);
        row("pt-PT then fr", {"pt-PT", "fr"}, AppLanguage::French);
        row("underscore", {"zh_TW"}, AppLanguage::TraditionalChinese);
        row("mixed case", {"ZH-tw"}, AppLanguage::TraditionalChinese);
        row("upper-case script", {"ZH-HANT"}, AppLanguage::TraditionalChinese);
        // Splitting at the hyphens gives an empty part, ja, another empty part and JP; with the
        // empty ones dropped, ja comes first and is taken as the language.
        row("empty parts dropped", {"-ja--JP"}, AppLanguage::Japanese);
        row("unsupported then de", {"it", "de"}, AppLanguage::German);
        row("unsupported alone", {"it"}, AppLanguage::English);
        // English is a match in its own right and not just the last resort: it is passed over,
        // en-AU ends the search, and de is not reached.
        row("English decides before German", {"it", "en-AU", "de"}, AppLanguage::English);
        row("English with underscore decides", {"en_US", "ko"}, AppLanguage::English);
        // The language part is compared as a whole. A test for a leading "en" would take enx for
        // English and give the wrong answer here, since the expected result comes from the second
        // entry.
        row("en prefix of another code", {"enx", "de"}, AppLanguage::German);
    }

    void resolvesPreferredLanguages() {
        QFETCH(QStringList, preferred);
        QFETCH(AppLanguage, expected);
        QCOMPARE(Localization::resolve(preferred), expected);
    }

    void languageCasesAndRawValues() {
        const QList<AppLanguage> all = AppLanguages::allCases();
        // System plus nine real languages. A new language has to be counted here, and the check on
        // the last case changes too if it is added at the end.
        QCOMPARE(all.size(), 10);
        QCOMPARE(all.first(), AppLanguage::System);
        QCOMPARE(all.last(), AppLanguage::BrazilianPortuguese);
        // The raw value is what gets stored, so each case must come back from its own raw value or
        // a saved choice would be lost at the next start.
        for (const AppLanguage language : all) {
            QCOMPARE(AppLanguages::fromRawValue(AppLanguages::rawValue(language)), language);
        }
        QCOMPARE(AppLanguages::rawValue(AppLanguage::Chinese), QStringLiteral("zh-Hans"));
        QCOMPARE(AppLanguages::rawValue(AppLanguage::BrazilianPortuguese), QStringLiteral("pt-BR"));
        // The stored value must match exactly; the lower-case form is only accepted for table files.
        QCOMPARE(AppLanguages::fromRawValue(QStringLiteral("zh-hans")), std::nullopt);
        QCOMPARE(AppLanguages::fromRawValue(QStringLiteral("JA")), std::nullopt);
        QCOMPARE(AppLanguages::title(AppLanguage::Japanese), QStringLiteral("日本語"));
    }

    void readsStoredChoice_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<AppLanguage>("expected");
        // An invalid QVariant marks the row where nothing is written to the defaults at all, as
        // opposed to the later row that stores an empty text.
        QTest::newRow("nothing stored") << QVariant() << AppLanguage::System;
        QTest::newRow("ja") << QVariant(QStringLiteral("ja")) << AppLanguage::Japanese;
        QTest::newRow("pt-BR") << QVariant(QStringLiteral("pt-BR")) << AppLanguage::BrazilianPortuguese;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << AppLanguage::System;
        QTest::newRow("upper case") << QVariant(QStringLiteral("JA")) << AppLanguage::System;
        QTest::newRow("unknown") << QVariant(QStringLiteral("it")) << AppLanguage::System;
        QTest::newRow("empty") << QVariant(QString()) << AppLanguage::System;
        // QVariant can turn a list with a single text into that text, so a reader that merely
        // converted the value would see "ja" and answer Japanese. The stored type itself has to be
        // a text.
        QTest::newRow("not a text") << QVariant(QStringList{QStringLiteral("ja")}) << AppLanguage::System;
    }

    // Reading never writes: an unusable stored value stays as it is until the user picks a language.
    void readsStoredChoice() {
        QFETCH(QVariant, stored);
        QFETCH(AppLanguage, expected);
        Fixture fixture;
        // German keeps the cases apart: a result of German can only have come from following the
        // system, whereas English might also be the general fallback.
        fixture.system = {QStringLiteral("de-DE")};
        if (stored.isValid()) {
            fixture.defaults->setValue(QString(Localization::languageKey), stored);
        }
        // Taken after the row's value is stored and before the localization exists, so the
        // comparison at the end catches a write made by the constructor or by one of the getters.
        const auto before = fixture.defaults->stored;
        const auto localization = fixture.make();
        QCOMPARE(localization->language(), expected);
        QCOMPARE(localization->systemLanguage(), AppLanguage::German);
        // With "JA" stored the choice reads as System and German is in force; with "ja" stored the
        // choice is Japanese and the system's German plays no part.
        QCOMPARE(localization->resolvedLanguage(), expected == AppLanguage::System ? AppLanguage::German : expected);
        QCOMPARE(fixture.defaults->stored, before);
    }

    // The two counts differ on purpose: didChange follows the user's choice, resolvedChanged the
    // language in force. Going from System to English on an English system changes the first but
    // not the second, so texts need no new lookup while the stored choice does change.
    void settingLanguage_data() {
        QTest::addColumn<AppLanguage>("from");
        QTest::addColumn<AppLanguage>("to");
        QTest::addColumn<int>("didChange");
        QTest::addColumn<int>("resolvedChanged");
        // The system resolves to English in every row.
        QTest::newRow("system to system") << AppLanguage::System << AppLanguage::System << 0 << 0;
        QTest::newRow("same fixed language") << AppLanguage::Japanese << AppLanguage::Japanese << 0 << 0;
        QTest::newRow("system to the system's language") << AppLanguage::System << AppLanguage::English << 1 << 0;
        QTest::newRow("the system's language to system") << AppLanguage::English << AppLanguage::System << 1 << 0;
        QTest::newRow("system to another language") << AppLanguage::System << AppLanguage::Japanese << 1 << 1;
        QTest::newRow("fixed to fixed") << AppLanguage::German << AppLanguage::French << 1 << 1;
    }

    void settingLanguage() {
        QFETCH(AppLanguage, from);
        QFETCH(AppLanguage, to);
        QFETCH(int, didChange);
        QFETCH(int, resolvedChanged);
        Fixture fixture;
        const QString key(Localization::languageKey);
        // The starting language goes in through the defaults and not through setLanguage, so the
        // spies count only the one change under test.
        fixture.defaults->setValue(key, AppLanguages::rawValue(from));
        const auto localization = fixture.make();
        QSignalSpy languageSpy(localization.get(), &Localization::languageChanged);
        QSignalSpy resolvedSpy(localization.get(), &Localization::resolvedLanguageChanged);
        QSignalSpy didChangeSpy(localization.get(), &Localization::languageDidChange);
        QSignalSpy systemSpy(localization.get(), &Localization::systemLanguageChanged);

        localization->setLanguage(to);

        QCOMPARE(localization->language(), to);
        QCOMPARE(languageSpy.count(), from == to ? 0 : 1);
        QCOMPARE(resolvedSpy.count(), resolvedChanged);
        QCOMPARE(didChangeSpy.count(), didChange);
        QCOMPARE(systemSpy.count(), 0);
        QCOMPARE(fixture.defaults->string(key), AppLanguages::rawValue(to));
        // The choice survives a restart.
        QCOMPARE(fixture.make()->language(), to);
    }

    // Listeners of the change signal re-read texts and the stored choice: both must already be the new ones.
    void changeSignalComesAfterTheStore() {
        Fixture fixture;
        const auto localization = fixture.make();
        // Starts without a value, so a signal that did not arrive fails the comparison below
        // instead of passing for an empty text.
        std::optional<QString> storedSeen;
        QString textSeen;
        // Both objects live in one thread, so the lambda runs inside setLanguage and sees the
        // state at the moment of the signal. The results are compared right after the call,
        // without waiting for the event loop.
        connect(localization.get(), &Localization::languageDidChange, this, [&] {
            storedSeen = fixture.defaults->string(QString(Localization::languageKey));
            textSeen = localization->string(QStringLiteral("Delete %d Clips"));
        });
        localization->setLanguage(AppLanguage::Japanese);
        QCOMPARE(storedSeen, QStringLiteral("ja"));
        QCOMPARE(textSeen, QStringLiteral("%d 件のクリップを削除"));
    }

    void refreshingSystemLanguage_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<AppLanguage>("choice");
        QTest::addColumn<int>("systemChanged");
        QTest::addColumn<int>("resolvedChanged");
        QTest::addColumn<int>("didChange");
        const QStringList en{QStringLiteral("en-US")};
        const QStringList ja{QStringLiteral("ja-JP")};
        QTest::newRow("unchanged list") << en << en << AppLanguage::System << 0 << 0 << 0;
        // The list differs, but it is unsupported and en-GB resolves to English as en-US did. What
        // counts is the resolved language, not the list, so no signal is due.
        QTest::newRow("other list, same language")
            << en << QStringList{QStringLiteral("it"), QStringLiteral("en-GB")} << AppLanguage::System << 0 << 0 << 0;
        QTest::newRow("changed while following") << en << ja << AppLanguage::System << 1 << 1 << 1;
        QTest::newRow("changed with a fixed language") << en << ja << AppLanguage::German << 1 << 0 << 0;
        // The system moves from English to German while German is already the fixed choice: the
        // system language changes, but the language in force was German before and stays so.
        QTest::newRow("changed to the fixed language")
            << en << QStringList{QStringLiteral("de")} << AppLanguage::German << 1 << 0 << 0;
    }

    void refreshingSystemLanguage() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(AppLanguage, choice);
        QFETCH(int, systemChanged);
        QFETCH(int, resolvedChanged);
        QFETCH(int, didChange);
        Fixture fixture;
        fixture.system = before;
        fixture.defaults->setValue(QString(Localization::languageKey), AppLanguages::rawValue(choice));
        const auto localization = fixture.make();
        // Refreshing follows the system only in memory; the stored choice must stay exactly as it
        // was, even while the choice is System.
        const auto storedBefore = fixture.defaults->stored;
        QSignalSpy systemSpy(localization.get(), &Localization::systemLanguageChanged);
        QSignalSpy resolvedSpy(localization.get(), &Localization::resolvedLanguageChanged);
        QSignalSpy didChangeSpy(localization.get(), &Localization::languageDidChange);

        fixture.system = after;
        localization->refreshSystemLanguage();

        QCOMPARE(localization->systemLanguage(), Localization::resolve(after));
        QCOMPARE(systemSpy.count(), systemChanged);
        QCOMPARE(resolvedSpy.count(), resolvedChanged);
        QCOMPARE(didChangeSpy.count(), didChange);
        QCOMPARE(localization->language(), choice);
        QCOMPARE(fixture.defaults->stored, storedBefore);
    }

    void lookupFallsBack_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, AppLanguage language, const char* key, const char* expected) {
            QTest::newRow(name) << language << QString::fromUtf8(key) << QString::fromUtf8(expected);
        };
        row("translated", AppLanguage::Japanese, "Delete %d Clips", "%d 件のクリップを削除");
        // The English fixture texts differ from their keys, here by the added "(English)", so a
        // result shows whether it came from the English table or from the key.
        row("missing from the language", AppLanguage::Japanese, "Only in English", "Only in English (English)");
        row("missing from both", AppLanguage::Japanese, "Nowhere", "Nowhere");
        // An empty translation is a hit, not a gap: the lookup must stop there and not go on to
        // English.
        row("empty translation", AppLanguage::Japanese, "Empty in Japanese", "");
        row("non-text entry counts as missing", AppLanguage::Japanese, "Not text", "Not text (English)");
        // The raw value is zh-Hans, but this table's file name is in lower case, so the file
        // search has to accept that form although a stored choice may not use it.
        row("lower-case table name", AppLanguage::Chinese, "Delete %d Clips", "删除 %d 个片段");
        // A table that cannot be decoded behaves like one that does not exist. The small c in
        // "clips" shows that the text came from the English table and is not the key.
        row("undecodable table", AppLanguage::German, "Delete %d Clips", "Delete %d clips");
        row("no table", AppLanguage::French, "Delete %d Clips", "Delete %d clips");
        row("English", AppLanguage::English, "Delete %d Clips", "Delete %d clips");
        row("English without the key", AppLanguage::English, "Nowhere", "Nowhere");
    }

    void lookupFallsBack() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Fixture fixture;
        const auto localization = fixture.make();
        localization->setLanguage(language);
        const QString text = localization->string(key);
        QCOMPARE(text, expected);
        QCOMPARE(text.isEmpty(), expected.isEmpty());
    }

    void bundlesOfLanguages() {
        QVERIFY(Localization::bundle(AppLanguage::Japanese, fixtureTables).hasTable());
        QVERIFY(Localization::bundle(AppLanguage::Chinese, fixtureTables).hasTable());
        // System is a choice and not a language, so it has no table of its own.
        QVERIFY(!Localization::bundle(AppLanguage::System, fixtureTables).hasTable());
        // Traditional Chinese must not borrow the Simplified table that the fixtures do have.
        QVERIFY(!Localization::bundle(AppLanguage::TraditionalChinese, fixtureTables).hasTable());
        // Without a folder argument the application's own tables are used, not the fixtures.
        QVERIFY(Localization::bundle(AppLanguage::English).hasTable());
    }

    void englishTableGivesLinuxWordings_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, AppLanguage language, const char* key, const char* expected) {
            QTest::newRow(name) << language << QString::fromUtf8(key) << QString::fromUtf8(expected);
        };
        row("shortcut glyphs", AppLanguage::English, "⌘Z", "Ctrl+Z");
        row("shortcut with shift", AppLanguage::English, "⌘⇧F", "Ctrl+Shift+F");
        // Command is shown as Ctrl here, so the key titled Control needs another name, or two
        // different modifiers would read the same.
        row("modifier title", AppLanguage::English, "Control", "Super");
        row("settings application", AppLanguage::English, "Open System Settings", "Open Settings");
        row("system tray", AppLanguage::English, "Show Quillfen in the menu bar", "Show Quillfen in the system tray");
        row("glyph inside a sentence", AppLanguage::English, "You can undo this with ⌘Z for the next 5 minutes.",
            "You can undo this with Ctrl+Z for the next 5 minutes.");
        // The English table has no entry for a wording that stays the same; the key then serves as
        // the text.
        row("same wording falls back to the key", AppLanguage::English, "Paste", "Paste");
        // A language without a table still gets the Linux wording, because the lookup passes
        // through the English table before it settles for the key.
        row("language without a table", AppLanguage::Korean, "⌘Z", "Ctrl+Z");
    }

    void englishTableGivesLinuxWordings() {
        QFETCH(AppLanguage, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Fixture fixture;
        const auto localization = fixture.make(QString(Localization::tableFolder));
        localization->setLanguage(language);
        QCOMPARE(localization->string(key), expected);
    }

    // Every entry of the shipped English table must change the wording, and none may name a macOS key or place.
    void englishTableNamesNoMacPlaces() {
        QFile file(QString(Localization::tableFolder) + QStringLiteral("/en.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject table = document.object();
        // An empty object would let the loop below pass without having checked anything.
        QVERIFY(!table.isEmpty());
        // The word boundaries limit the match to Mac and Macs as whole words, so a word such as
        // "Macro" stays allowed. Glyphs and names are searched in the values only, since the keys
        // are the macOS wordings being replaced.
        const QRegularExpression macWording(
            QStringLiteral("[⌘⌥⌃⇧⌫↩]|System Settings|Finder|Keychain|iCloud|macOS|\\bMacs?\\b|Command-click|"
                           "Accessibility|Privacy & Security"));
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            QVERIFY2(it.value().isString(), qPrintable(it.key()));
            // An entry equal to its key has no effect, as a lookup without the entry returns the
            // same text. The key is the failure message, so a failing run names the entry.
            QVERIFY2(it.value().toString() != it.key(), qPrintable(it.key()));
            QVERIFY2(!macWording.match(it.value().toString()).hasMatch(), qPrintable(it.value().toString()));
        }
    }

    void preferredLanguagesFromEnvironment_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing set") << QStringList{} << QStringList{};
        QTest::newRow("LANG") << QStringList{"LANG=de_DE.UTF-8"} << QStringList{"de_DE"};
        QTest::newRow("modifier") << QStringList{"LANG=de_DE.UTF-8@euro"} << QStringList{"de_DE"};
        // LANGUAGE replaces the locale's own language: the list splits into pt_BR, fr, an empty
        // part that is dropped, and de, and en_US from LANG is not added.
        QTest::newRow("LANGUAGE list") << QStringList{"LANGUAGE=pt_BR:fr::de", "LANG=en_US.UTF-8"}
                                       << QStringList{"pt_BR", "fr", "de"};
        // C stands for the untranslated texts, which are English: it adds "en" and ends the list,
        // so de after it is not reached.
        QTest::newRow("C entry ends LANGUAGE")
            << QStringList{"LANGUAGE=it:C:de", "LANG=de_DE.UTF-8"} << QStringList{"it", "en"};
        // The first variable that is set and not empty gives the locale, in the order LC_ALL,
        // LC_MESSAGES, LANG.
        QTest::newRow("LC_ALL first") << QStringList{"LC_ALL=ja_JP.UTF-8", "LC_MESSAGES=ko_KR.UTF-8", "LANG=de_DE"}
                                      << QStringList{"ja_JP"};
        QTest::newRow("LC_MESSAGES over LANG")
            << QStringList{"LC_MESSAGES=ko_KR.UTF-8", "LANG=de_DE"} << QStringList{"ko_KR"};
        QTest::newRow("empty LC_ALL ignored") << QStringList{"LC_ALL=", "LANG=fr_FR"} << QStringList{"fr_FR"};
        // LANGUAGE only counts beside a real locale. With C, C.UTF-8 or no locale at all the
        // result is empty, which resolve then turns into English.
        QTest::newRow("C locale ignores LANGUAGE") << QStringList{"LANGUAGE=fr", "LANG=C"} << QStringList{};
        QTest::newRow("C.UTF-8 ignores LANGUAGE") << QStringList{"LANGUAGE=fr", "LANG=C.UTF-8"} << QStringList{};
        QTest::newRow("LANGUAGE without a locale") << QStringList{"LANGUAGE=fr"} << QStringList{};
    }

    void preferredLanguagesFromEnvironment() {
        QFETCH(QStringList, variables);
        QFETCH(QStringList, expected);
        // Starts empty instead of copying the process's variables, so the language of the machine
        // running the tests cannot leak in.
        QProcessEnvironment environment;
        for (const QString& variable : variables) {
            // The name ends at the first equals sign and the rest is the value, so "LC_ALL="
            // becomes a variable that is set but empty, which one of the rows needs.
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        }
        QCOMPARE(Localization::preferredLanguages(environment), expected);
    }

    // A text looked up through the table in a binding follows every change of the language in force.
    void tableBindingFollowsTheLanguageInForce_data() {
        QTest::addColumn<QList<AppLanguage>>("choices");
        QTest::addColumn<QString>("shown");
        QTest::newRow("German") << QList<AppLanguage>{AppLanguage::German} << QStringLiteral("Suchen…");
        QTest::newRow("German, then Japanese")
            << QList<AppLanguage>{AppLanguage::German, AppLanguage::Japanese} << QStringLiteral("検索…");
        // The fixture's system is English, so going back to System must replace the German text
        // and not leave it standing.
        QTest::newRow("German, then System")
            << QList<AppLanguage>{AppLanguage::German, AppLanguage::System} << QStringLiteral("Search…");
    }
    void tableBindingFollowsTheLanguageInForce() {
        QFETCH(QList<AppLanguage>, choices);
        QFETCH(QString, shown);
        // The real tables, a system in English.
        Fixture fixture;
        // Has to come before the QML below is created, because its Language singleton reads the
        // shared instance.
        Localization::setShared(fixture.make(QString(Localization::tableFolder)));
        Localization& shared = Localization::shared();
        {
            // The inner scope destroys the QML object, the component and the engine, in that
            // order, before the shared localization their binding uses is taken away.
            QQmlEngine engine;
            QQmlComponent component(&engine);
            component.setData("import QtQml\n"
                              "import Quillfen\n"
                              "QtObject {\n"
                              "    property string text: Language.table.string(\"Search…\")\n"
                              "}\n",
                              QUrl());
            std::unique_ptr<QObject> object(component.create());
            QVERIFY2(object, qPrintable(component.errorString()));
            // The choices are made after the object exists, so the text can only be right if the
            // binding is evaluated again on each change; a lookup done once at creation would
            // still show "Search…".
            for (const AppLanguage choice : choices)
                shared.setLanguage(choice);
            QCOMPARE(object->property("text").toString(), shown);
        }
        // The shared localization calls back into the local fixture for the system's languages, so
        // it must be dropped before the fixture goes out of scope.
        Localization::setShared(nullptr);
    }

    // The shared object serves localized() and the QML singleton.
    void sharedLookupAndQml() {
        Localization& shared = Localization::shared();
        // The shared instance outlives this test, so its choice is remembered here and put back at
        // the end.
        const AppLanguage before = shared.language();
        shared.setLanguage(AppLanguage::English);
        QCOMPARE(localized(QStringLiteral("⌘Z")), QStringLiteral("Ctrl+Z"));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQml\n"
                          "import Quillfen\n"
                          "QtObject {\n"
                          "    property string text: Language.table.string(\"⌘Z\")\n"
                          "    property bool english: Localization.resolvedLanguage === AppLanguage.English\n"
                          "}\n",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("text").toString(), QStringLiteral("Ctrl+Z"));
        QCOMPARE(object->property("english").toBool(), true);
        shared.setLanguage(AppLanguage::Japanese);
        // The same object is read again without being rebuilt, which shows that the property
        // follows the language in force.
        QCOMPARE(object->property("english").toBool(), false);
        shared.setLanguage(before);
    }
};

QUILLFEN_TEST(LocalizationTest)
#include "LocalizationTest.moc"
