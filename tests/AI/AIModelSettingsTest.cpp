/*
 * Exercises AIModelSettings mostly against in-memory stores, then against the real configuration
 * file and a real keyring. The tests drive it through save, commit and readKey, and then look
 * straight into the stores to see what was written or left alone. API keys belong in the secret
 * store, while the model library and the active configuration belong in the settings. Building a
 * second AIModelSettings over the same settings stands for the next start of the program. The
 * in-memory stores are replaced before each test, so a test has to put any earlier data in place
 * before it constructs the settings.
 */
#include "AI/AIModelSettings.h"
#include "Platform/Offline/MemorySecretStore.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Platform/X11/KeychainSecretStore.h"
#include "Platform/X11/SettingsUserDefaults.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Test tables carry ModelError as a meta type value between addColumn and QFETCH. The macro
// specialises a Qt template, so it has to stay outside the namespace below.
Q_DECLARE_METATYPE(ModelError)

namespace {

// Together with the account this forms the pair under which MemorySecretStore::items holds a key.
const QString service = QStringLiteral("top.tavrine.quillfen.model-api-key");
const QString account = QStringLiteral("https://api.example.org/v1/chat/completions");

// Every call draws a new id, even for the same name. A test that means to change an existing model
// therefore copies the SavedModel it already holds and edits the copy.
SavedModel model(const QString& name, const QString& baseURL = QStringLiteral("https://api.example.org/v1")) {
    ModelConfiguration configuration;
    configuration.baseURL = baseURL;
    configuration.model = name;
    return {QUuid::createUuid(), configuration, true};
}

// Waits for the coroutine to finish, so that tests can compare its outcome directly; nullopt means
// the model was saved. The key has three forms: nullopt keeps the stored key, a blank string
// deletes it, and other text is trimmed and stored.
std::optional<ModelError> save(AIModelSettings& settings, const SavedModel& saved, std::optional<QString> key) {
    return QCoro::waitFor(settings.save(saved, std::move(key)));
}

// A keyring during whose write something else happens, as it may while a real one answers.
class BusySecretStore : public MemorySecretStore {
public:
    // The base class write completes first, so the new key is already in the store when the
    // callback runs. That places the interruption between the writing of the key and the commit of
    // the model.
    QCoro::Task<std::optional<SecretStoreError>> write(QString service, QString account, QString secret) override {
        const std::optional<SecretStoreError> error = co_await MemorySecretStore::write(service, account, secret);
        // The member is emptied before the call, so the callback runs for one write only. A later
        // write, such as one that puts the old key back, does not set it off again.
        if (const std::function<void()> meanwhile = std::exchange(whileWriting, {})) {
            meanwhile();
        }
        co_return error;
    }

    std::function<void()> whileWriting;
};

// A failed read becomes a marker text, because an empty string already means that no key is stored
// for the address.
QString readKey(AIModelSettings& settings, const ModelConfiguration& configuration) {
    const ModelResult<QString> key = QCoro::waitFor(settings.readKey(configuration));
    return key.ok() ? key.value() : QStringLiteral("<error>");
}

} // namespace

class AIModelSettingsTest : public QObject {
    Q_OBJECT
private:
    // Both stores are shared with the settings object under test, so a test can inspect them, or
    // make them fail, after construction.
    std::shared_ptr<MemoryUserDefaults> defaults;
    std::shared_ptr<MemorySecretStore> secrets;

    // Calling this twice within one test acts like two starts of the program on the same stored
    // data.
    std::unique_ptr<AIModelSettings> make() {
        return std::make_unique<AIModelSettings>(defaults, ModelKeychain(secrets, service));
    }

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each row of a data-driven one,
    // so rows do not see each other's models or keys.
    void init() {
        defaults = std::make_shared<MemoryUserDefaults>();
        secrets = std::make_shared<MemorySecretStore>();
    }

    // Only a single earlier configuration is stored here, so the constructor has to turn it into a
    // library of one model and write that library without waiting for a commit.
    void firstStartStoresTheMigratedLibrary() {
        model(QStringLiteral("legacy")).configuration.save(*defaults);
        const auto settings = make();
        QCOMPARE(settings->library().models.size(), 1);
        QVERIFY(settings->isConfigured());
        QCOMPARE(settings->configuration().model, QStringLiteral("legacy"));
        const QByteArray stored = defaults->stored.value(QStringLiteral("norvash.modelLibrary.v1")).toByteArray();
        QCOMPARE(ModelLibrary::fromJson(QJsonDocument::fromJson(stored).object()), settings->library());
        // The next start reads the stored library, not a new migration.
        QCOMPARE(make()->library(), settings->library());
    }

    void withoutModelsTheDefaultConfigurationApplies() {
        const auto settings = make();
        // Even an empty library is stored on the first start. From then on the library key is
        // present, so later starts no longer look for an earlier configuration to migrate.
        QVERIFY(defaults->stored.contains(QStringLiteral("norvash.modelLibrary.v1")));
        QVERIFY(!defaults->stored.contains(QStringLiteral("norvash.modelConfiguration.v1")));
        QVERIFY(!settings->isConfigured());
        QCOMPARE(settings->configuration(), ModelConfiguration{});
    }

    // A stored library that does not decode (a later version's provider, a cut-off value) is never
    // written over unread: the models of it that decode are used, its bytes are copied beside the
    // settings and told once, and only a change the user commits replaces it. Only a library that
    // is truly absent is migrated from the earlier configuration.
    void aStoredLibraryIsNotWrittenOverUnread_data() {
        // The first two columns are the raw values under the two settings keys, where an invalid
        // QVariant means the key is absent. The models column lists the names that must be usable,
        // and told is the key whose bytes must be copied, or empty when nothing is to be reported.
        QTest::addColumn<QVariant>("library");
        QTest::addColumn<QVariant>("earlier");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("told");
        const QString libraryKey = QStringLiteral("norvash.modelLibrary.v1");
        const QString configurationKey = QStringLiteral("norvash.modelConfiguration.v1");
        SavedModel first = model(QStringLiteral("first"));
        first.configuration.systemPrompt = QStringLiteral("Written by hand, kept with care.");
        // A sound model in every respect but its provider, which is replaced by an unknown name.
        // Only this entry fails to decode, so the model beside it must survive.
        QJsonObject later = model(QStringLiteral("later")).toJson();
        QJsonObject configuration = later.value(QLatin1String("configuration")).toObject();
        configuration.insert(QLatin1String("provider"), QStringLiteral("futureCloud"));
        later.insert(QLatin1String("configuration"), configuration);
        // The selection names the very entry that does not decode, so the library must also load
        // when its selected model is dropped.
        const QVariant twoModels(
            QJsonDocument(QJsonObject{{QStringLiteral("models"), QJsonArray{first.toJson(), later}},
                                      {QStringLiteral("selectedID"), later.value(QLatin1String("id"))}})
                .toJson(QJsonDocument::Compact));
        const QVariant earlier(
            QJsonDocument(model(QStringLiteral("earlier")).configuration.toJson()).toJson(QJsonDocument::Compact));
        QTest::newRow("a later version's provider")
            << twoModels << QVariant() << QStringList{QStringLiteral("first")} << libraryKey;
        // The library key is present though unreadable, so the earlier configuration must not be
        // migrated: the expected list of models is empty, not "earlier".
        QTest::newRow("cut off, beside an earlier configuration")
            << QVariant(QByteArray("{\"models\":[{\"id\":\"")) << earlier << QStringList{} << libraryKey;
        QTest::newRow("nothing stored: the earlier configuration")
            << QVariant() << earlier << QStringList{QStringLiteral("earlier")} << QString();
        // Here the bytes at risk are those of the configuration, so that key is the one to be
        // told, not the library's.
        QTest::newRow("nothing stored, an earlier configuration that does not decode")
            << QVariant() << QVariant(QByteArray("{\"model\":1")) << QStringList{} << configurationKey;
    }
    void aStoredLibraryIsNotWrittenOverUnread() {
        QFETCH(QVariant, library);
        QFETCH(QVariant, earlier);
        QFETCH(QStringList, models);
        QFETCH(QString, told);
        const QString libraryKey = QStringLiteral("norvash.modelLibrary.v1");
        const QTemporaryDir dir;
        // This only tells where copies belong. The memory store creates no file of its own, which
        // is why the directory is later expected to hold exactly one file, the copy.
        defaults->file = dir.filePath(QStringLiteral("Quillfen.conf"));
        // An absent key and an unreadable value lead to different results, so an invalid variant
        // must leave the key out altogether.
        if (library.isValid()) {
            defaults->setValue(libraryKey, library);
        }
        if (earlier.isValid()) {
            defaults->setValue(QStringLiteral("norvash.modelConfiguration.v1"), earlier);
        }
        // Taken before the settings are constructed, and needed until after the commit has
        // replaced the stored value. The dereference holds because told names a key that its row
        // has just stored.
        const QByteArray toldBytes = told.isEmpty() ? QByteArray() : *defaults->document(told);
        QList<std::optional<QString>> copies;
        // Receives the path of the copy. The size of the list shows how many reports were made,
        // and its entries lead to the files to compare.
        const auto remember = [&copies](const std::optional<QString>& copy) { copies.append(copy); };
        auto settings = std::make_unique<AIModelSettings>(defaults, ModelKeychain(secrets, service), remember);
        QStringList names;
        for (const SavedModel& saved : settings->library().models) {
            names.append(saved.configuration.model);
        }
        QCOMPARE(names, models);
        QCOMPARE(copies.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty()) {
            QVERIFY(copies.first());
            QCOMPARE(readFile(*copies.first()), toldBytes);
        }
        if (told == libraryKey) {
            QCOMPARE(defaults->stored.value(libraryKey), library);
            // The next start finds it as it was, and the copy made before.
            copies.clear();
            settings = std::make_unique<AIModelSettings>(defaults, ModelKeychain(secrets, service), remember);
            QCOMPARE(defaults->stored.value(libraryKey), library);
            // The second start reports the copy again because the unread bytes are still stored,
            // yet the file count stays at one, so the existing copy is used again.
            QCOMPARE(copies.size(), 1);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        }

        // A change the user makes is what replaces it; the copy stays.
        ModelLibrary changed = settings->library();
        // Works on a copy of the library, so nothing is stored until the commit. In the first row
        // the result holds "first" and "added", and the entry with the unknown provider remains
        // only in the copied file.
        QCOMPARE(changed.upsert(model(QStringLiteral("added"))), std::nullopt);
        settings->commit(changed);
        QCOMPARE(ModelLibrary::read(*defaults).library, changed);
        if (!told.isEmpty()) {
            QCOMPARE(readFile(*copies.first()), toldBytes);
        }
        copies.clear();
        // The stored library now decodes, so a further start has nothing to report.
        AIModelSettings reread(defaults, ModelKeychain(secrets, service), remember);
        QCOMPARE(reread.library(), changed);
        QVERIFY(copies.isEmpty());
    }

    void commitStoresLibraryAndActiveConfiguration() {
        const auto settings = make();
        QSignalSpy changed(settings.get(), &AIModelSettings::libraryChanged);
        ModelLibrary library = settings->library();
        const SavedModel a = model(QStringLiteral("a"));
        QCOMPARE(library.upsert(a), std::nullopt);
        settings->commit(library);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ModelConfiguration::load(*defaults), a.configuration);
        // Committing an equal library is no change: the signal count stays at 1.
        settings->commit(library);
        QCOMPARE(changed.count(), 1);

        // The copy keeps the id of a, so this switches the same model off. With no enabled model
        // left, the active configuration falls back to the default, while its key stays in the
        // settings.
        SavedModel off = a;
        off.isEnabled = false;
        QCOMPARE(library.upsert(off), std::nullopt);
        settings->commit(library);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(ModelConfiguration::load(*defaults), ModelConfiguration{});
        QVERIFY(defaults->stored.contains(QStringLiteral("norvash.modelConfiguration.v1")));
    }

    void keysAreTrimmedKeptOrDeletedPerAddress() {
        const auto settings = make();
        const SavedModel a = model(QStringLiteral("a"));
        // The spaces in front and the line break behind are stripped, so "  sk-one\n" is stored as
        // "sk-one".
        QCOMPARE(save(*settings, a, QStringLiteral("  sk-one\n")), std::nullopt);
        QCOMPARE(secrets->items.value({service, account}), QStringLiteral("sk-one"));
        // Another model at the same address reads the same key.
        const SavedModel b = model(QStringLiteral("b"));
        QCOMPARE(save(*settings, b, std::nullopt), std::nullopt);
        QCOMPARE(readKey(*settings, b.configuration), QStringLiteral("sk-one"));
        QCOMPARE(settings->library().models.size(), 2);

        // Moving a model to another address leaves the first address's key behind.
        SavedModel moved = a;
        // Keys are held per address, not per model. After this save there are two items, "sk-one"
        // for the old address, which b still uses, and "sk-two" for the new one.
        moved.configuration.baseURL = QStringLiteral("https://other.example.org");
        QCOMPARE(save(*settings, moved, QStringLiteral("sk-two")), std::nullopt);
        QCOMPARE(secrets->items.size(), 2);
        QCOMPARE(readKey(*settings, moved.configuration), QStringLiteral("sk-two"));

        // Nothing remains of this key after trimming, which means delete. The item disappears, and
        // reading it gives an empty string, not an error.
        QCOMPARE(save(*settings, b, QStringLiteral(" \t\n")), std::nullopt);
        QVERIFY(!secrets->items.contains({service, account}));
        QCOMPARE(readKey(*settings, b.configuration), QString());
        // Saving b did not make it the active model; the first one saved stays active throughout,
        // even after its move.
        QCOMPARE(ModelConfiguration::load(*defaults).model, QStringLiteral("a"));
        // The keys used in this test begin with "sk-", so one search of the stored library covers
        // them.
        QVERIFY(!defaults->stored.value(QStringLiteral("norvash.modelLibrary.v1")).toByteArray().contains("sk-"));
    }

    // A keyring that fails and a key that cannot be sent are told apart: only the first is the keyring's fault.
    void aRefusedKeyChangesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("keyringFails");
        QTest::addColumn<ModelError>("error");
        QTest::addColumn<QString>("messageNames");
        QTest::newRow("keyring fails") << QStringLiteral("sk-fine") << true << ModelError::keychain
                                       << QStringLiteral("keyring");
        // Trimming touches only the ends, so a line break within the key is still there when the
        // key is checked. In an HTTP header it would begin a new header line.
        QTest::newRow("line break inside") << QStringLiteral("sk-1\r\nX-Injected: yes") << false
                                           << ModelError::keyHasControlCharacters << QStringLiteral("line break");
        // Shares its error with the row above, so the one description of that error has to mention
        // both line breaks and control characters.
        QTest::newRow("escape character") << QStringLiteral("sk-1\u001b[0m") << false
                                          << ModelError::keyHasControlCharacters << QStringLiteral("control character");
    }

    void aRefusedKeyChangesNothing() {
        QFETCH(QString, key);
        QFETCH(bool, keyringFails);
        QFETCH(ModelError, error);
        QFETCH(QString, messageNames);
        const auto settings = make();
        if (keyringFails) {
            secrets->failure = SecretStoreError::failed;
        }
        // Constructing the settings has already stored an empty library, so this is a real value
        // to compare with, not an absent one.
        const QVariant before = defaults->stored.value(QStringLiteral("norvash.modelLibrary.v1"));
        QCOMPARE(save(*settings, model(QStringLiteral("a")), key), error);
        QVERIFY(settings->library().models.isEmpty());
        QCOMPARE(defaults->stored.value(QStringLiteral("norvash.modelLibrary.v1")), before);
        QVERIFY(secrets->items.isEmpty());
        QVERIFY2(errorDescription(error).contains(messageNames), qPrintable(errorDescription(error)));
    }

    // The key is written before the model is committed; when the commit then cannot be made, the
    // save fails and the key goes back to what it was.
    void aModelThatCannotBeCommittedLeavesTheKeyAsItWas_data() {
        QTest::addColumn<bool>("settingsGone");
        QTest::addColumn<QString>("keyBefore");
        QTest::addColumn<ModelError>("error");
        // An empty keyBefore stands for no item in the keyring at all, so in the second row
        // putting things back means deleting the new key.
        QTest::newRow("library filled meanwhile") << false << QStringLiteral("sk-old") << ModelError::modelLimit;
        QTest::newRow("library filled meanwhile, no key before") << false << QString() << ModelError::modelLimit;
        QTest::newRow("settings gone meanwhile") << true << QStringLiteral("sk-old") << ModelError::keychain;
    }
    void aModelThatCannotBeCommittedLeavesTheKeyAsItWas() {
        QFETCH(bool, settingsGone);
        QFETCH(QString, keyBefore);
        QFETCH(ModelError, error);
        const auto keyring = std::make_shared<BusySecretStore>();
        if (!keyBefore.isEmpty()) {
            keyring->items.insert({service, account}, keyBefore);
        }
        // Held by pointer so that the callback can destroy the settings while their save is still
        // running.
        auto settings = std::make_unique<AIModelSettings>(defaults, ModelKeychain(keyring, service));
        const QString libraryKey = QStringLiteral("norvash.modelLibrary.v1");
        QVariant libraryMeanwhile;
        // Runs in the middle of the save below. Either the settings object disappears, or the
        // library is filled to its limit, so that the commit which follows the key write has no
        // room for the model.
        keyring->whileWriting = [&] {
            if (settingsGone) {
                settings.reset();
            } else {
                ModelLibrary full = settings->library();
                while (full.models.size() < ModelLibrary::maximumModels) {
                    QCOMPARE(full.upsert(model(QStringLiteral("m%1").arg(full.models.size()))), std::nullopt);
                }
                settings->commit(full);
            }
            // Taken after the interruption, so the comparison at the end shows that the failed
            // save itself wrote nothing to the library.
            libraryMeanwhile = defaults->stored.value(libraryKey);
        };
        const SavedModel added = model(QStringLiteral("added"));
        QCOMPARE(save(*settings, added, QStringLiteral("sk-new")), std::optional(error));
        // An emptied callback proves that the interruption took place; otherwise the save would
        // not have been tested under it.
        QVERIFY(!keyring->whileWriting);
        // Presence is checked apart from the value, because value() gives an empty string for a
        // missing item and could not tell the two cases apart.
        QCOMPARE(keyring->items.contains({service, account}), !keyBefore.isEmpty());
        QCOMPARE(keyring->items.value({service, account}), keyBefore);
        QCOMPARE(defaults->stored.value(libraryKey), libraryMeanwhile);
        if (settings) {
            QCOMPARE(settings->library().models.size(), ModelLibrary::maximumModels);
            QVERIFY(!settings->library().models.contains(added));
        }
    }

    void invalidModelsSaveNoKey() {
        const auto settings = make();
        // Plain http to this host fails validation. The empty secret store shows that the
        // configuration is checked before the key is written.
        QCOMPARE(
            save(*settings, model(QStringLiteral("a"), QStringLiteral("http://api.example.org")), QStringLiteral("sk")),
            ModelError::invalidConfiguration);
        QVERIFY(secrets->items.isEmpty());
    }

    // Uses the settings file at its default path. The final comparison expects the saved model to
    // be the active one, so the file must not already hold another active model.
    void libraryPersistsInTheConfigurationFile() {
        const QString path = SettingsUserDefaults::defaultPath();
        QVERIFY2(path.endsWith(QLatin1String("/Quillfen/Quillfen.conf")), qPrintable(path));
        const SavedModel a = model(QStringLiteral("persisted"));
        ModelLibrary library;
        {
            // The inner scope ends this settings object before the next one is built, so the
            // library has to come back through the settings. Only the key goes to the in-memory
            // secret store.
            AIModelSettings settings(std::make_shared<SettingsUserDefaults>(), ModelKeychain(secrets, service));
            QCOMPARE(save(settings, a, QStringLiteral("sk-file-check")), std::nullopt);
            library = settings.library();
        }
        AIModelSettings reread(std::make_shared<SettingsUserDefaults>(), ModelKeychain(secrets, service));
        QCOMPARE(reread.library(), library);
        QCOMPARE(reread.configuration(), a.configuration);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        QVERIFY(contents.contains("norvash.modelLibrary.v1"));
        QVERIFY(!contents.contains("sk-file-check"));
    }
};

// Against GNOME Keyring on a private bus: run-isolated.sh --keyring (ctest tst_ai_keyring).
class AIModelSettingsKeyringTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // Skipping from init passes over the test that would follow, so a run without the private
        // keyring reports a skip, not a failure.
        if (qgetenv("QUILLFEN_TEST_KEYRING") != "running") {
            QSKIP("needs a keyring on the private bus: run-isolated.sh --keyring");
        }
    }

    void keysRoundTripThroughTheKeyringAndNoFile() {
        const auto secrets = std::make_shared<KeychainSecretStore>();
        AIModelSettings settings(std::make_shared<SettingsUserDefaults>(), ModelKeychain(secrets, service));
        const SavedModel a = model(QStringLiteral("keyring-model"));
        const QString key = QStringLiteral("sk-keyring-7f3a9c");
        // The keyring must hold nothing for this address at the start, or the read after the save
        // would prove less.
        QCOMPARE(readKey(settings, a.configuration), QString());
        QCOMPARE(save(settings, a, QStringLiteral(" ") + key + QStringLiteral("\n")), std::nullopt);
        QCOMPARE(readKey(settings, a.configuration), key);

        // Another client of the Secret Service finds it under the service and the address.
        QProcess tool;
        // The service is looked up under the attribute "server" and the address under "user".
        // Other programs can find the key only while the store keeps to these names.
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("lookup"), QStringLiteral("server"), service, QStringLiteral("user"), account});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.readAllStandardOutput(), key.toUtf8());

        const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
        // With the variable unset, the search below would be given an empty path and say nothing
        // about the configuration directory.
        QVERIFY(!configHome.isEmpty());
        QVERIFY(!foundInFiles(configHome, key.toUtf8()));
        QVERIFY(!foundInFiles(qEnvironmentVariable("XDG_DATA_HOME"), key.toUtf8()));
        QVERIFY(!foundInFiles(QDir::homePath(), key.toUtf8()));

        // An empty key deletes the item, which also leaves the keyring as the first read of this
        // test expects to find it.
        QCOMPARE(save(settings, a, QString()), std::nullopt);
        QCOMPARE(readKey(settings, a.configuration), QString());
    }
};

// The classes with Q_OBJECT are defined in this .cpp file, so the moc output has to be included at
// its end for them to link.
QUILLFEN_TEST(AIModelSettingsTest)
QUILLFEN_TEST(AIModelSettingsKeyringTest)
#include "AIModelSettingsTest.moc"
