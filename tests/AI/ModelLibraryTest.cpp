/*
 * Exercises the list of saved models: which one is active, how adding, disabling, selecting and
 * removing move the choice, and how the list is stored and read back. upsert and select give an
 * empty optional on success and a ModelError on refusal, and a refusal leaves the library as it
 * was. For stored data, read reports what lies under the key, while load returns a usable library
 * and turns an earlier single configuration into one only when nothing is stored. The storage
 * tests each start from their own MemoryUserDefaults.
 */
#include "AI/ModelLibrary.h"
#include "Models/UuidText.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestRegistry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Draws a new random id on each call, so a test has to keep the returned value to refer to the
// same entry again. A second call with the same name gives a different model.
SavedModel model(const QString& name, bool enabled = true, const QString& baseURL = "https://api.example.org/v1") {
    ModelConfiguration configuration;
    configuration.baseURL = baseURL;
    configuration.model = name;
    return {QUuid::createUuid(), configuration, enabled};
}

// Fills the fields directly and so bypasses the checks in upsert and select. That is how tests get
// a choice that names a disabled or unknown model.
ModelLibrary libraryOf(const QList<SavedModel>& models, std::optional<QUuid> selected = std::nullopt) {
    ModelLibrary library;
    library.models = models;
    library.selectedID = selected;
    return library;
}

QByteArray json(const ModelLibrary& library) {
    return QJsonDocument(library.toJson()).toJson(QJsonDocument::Compact);
}

} // namespace

class ModelLibraryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activeModelFallsBackToTheFirstEnabled() {
        const SavedModel off = model(QStringLiteral("off"), false);
        const SavedModel a = model(QStringLiteral("a"));
        const SavedModel b = model(QStringLiteral("b"));
        // An enabled choice wins even though a stands before b in the list.
        QCOMPARE(libraryOf({off, a, b}, b.id).activeModel()->id, b.id);
        // A disabled choice is passed over for the first enabled model, which is a at index 1, not
        // the entry at index 0.
        QCOMPARE(libraryOf({off, a, b}, off.id).activeModel()->id, a.id);
        QCOMPARE(libraryOf({off, a, b}, QUuid::createUuid()).activeModel()->id, a.id);
        QCOMPARE(libraryOf({off, a, b}).activeModel()->id, a.id);
        // With no enabled model there is no active one, although the list is not empty.
        QCOMPARE(libraryOf({off}).activeModel(), std::nullopt);
        QCOMPARE(libraryOf({off, a, b}).enabledModels(), (QList<SavedModel>{a, b}));
    }

    void upsertChecksReplacesInPlaceAndMovesTheChoice() {
        const SavedModel a = model(QStringLiteral("a"));
        const SavedModel b = model(QStringLiteral("b"));
        ModelLibrary library;
        // The first model added to an empty library also becomes the chosen one.
        QCOMPARE(library.upsert(a), std::nullopt);
        QCOMPARE(library.selectedID, a.id);
        // An added model does not take the choice from an enabled chosen one.
        QCOMPARE(library.upsert(b), std::nullopt);
        QCOMPARE(library.selectedID, a.id);
        QCOMPARE(library.select(b.id), std::nullopt);

        // Disabling the chosen model moves the choice to the first enabled model; replacing keeps the place.
        SavedModel disabled = b;
        // The copy keeps b's id, and upsert matches on it: the entry is replaced at index 1
        // instead of being appended.
        disabled.isEnabled = false;
        QCOMPARE(library.upsert(disabled), std::nullopt);
        QCOMPARE(library.models, (QList<SavedModel>{a, disabled}));
        QCOMPARE(library.selectedID, a.id);
        // A disabled model cannot be chosen, and the refused call leaves the earlier choice in
        // place.
        QCOMPARE(library.select(b.id), ModelError::invalidConfiguration);
        QCOMPARE(library.selectedID, a.id);

        // Snapshot for the check at the end that neither refused upsert changed the models or the
        // choice.
        const ModelLibrary before = library;
        // A name made only of spaces counts as missing.
        SavedModel invalid = model(QStringLiteral("  "));
        QCOMPARE(library.upsert(invalid), ModelError::invalidConfiguration);
        invalid = model(QStringLiteral("x"));
        // Equal limits are already refused: 512 tokens of output in a context of 512 leave 0 for
        // the input.
        invalid.configuration.maxOutputTokens = 512;
        invalid.configuration.contextTokens = 512;
        QCOMPARE(library.upsert(invalid), ModelError::contextExceeded);
        QCOMPARE(library, before);
    }

    void atMostSixtyFourModelsAreAdded() {
        ModelLibrary library;
        for (int i = 0; i < 64; ++i) {
            QCOMPARE(library.upsert(model(QStringLiteral("m%1").arg(i))), std::nullopt);
        }
        // The entry keeps its id, so saving it is a replacement and still works in a full library.
        // Only an id that is not yet in the list counts against the limit.
        SavedModel replaced = library.models.at(10);
        replaced.configuration.model = QStringLiteral("renamed");
        QCOMPARE(library.upsert(replaced), std::nullopt);
        QCOMPARE(library.models.at(10).configuration.model, QStringLiteral("renamed"));
        QCOMPARE(library.upsert(model(QStringLiteral("65th"))), ModelError::modelLimit);
        QCOMPARE(library.models.size(), 64);
        QCOMPARE(errorDescription(ModelError::modelLimit), QStringLiteral("You can save up to 64 models."));
    }

    void removingTheChosenModelMovesTheChoice() {
        const SavedModel a = model(QStringLiteral("a"));
        const SavedModel b = model(QStringLiteral("b"));
        ModelLibrary library = libraryOf({a, b}, b.id);
        // With b gone, the choice goes to a, the first enabled model left. Removing a as well
        // leaves nothing to choose, so the choice becomes empty.
        library.remove(b.id);
        QCOMPARE(library.selectedID, a.id);
        library.remove(a.id);
        QCOMPARE(library.selectedID, std::nullopt);
        QVERIFY(library.models.isEmpty());

        // An unknown identifier only clears a stale choice.
        library = libraryOf({a}, QUuid::createUuid());
        // This second random id matches no model, so the list stays the same, yet remove still
        // repairs the choice, which ends up on a.
        library.remove(QUuid::createUuid());
        QCOMPARE(library, libraryOf({a}, a.id));
    }

    void jsonRoundTripsAndRefusesIncompleteModels() {
        const ModelLibrary library = libraryOf({model(QStringLiteral("a")), model(QStringLiteral("b"), false)});
        const QJsonObject object = library.toJson();
        // A missing choice is left out of the object, not written as null.
        QVERIFY(!object.contains(QLatin1String("selectedID")));
        QCOMPARE(ModelLibrary::fromJson(object), library);
        // QUuid prints lower case by itself, so this pins the upper-case form used in the stored
        // data.
        const QString id =
            object.value(QLatin1String("models")).toArray().at(0).toObject().value(QLatin1String("id")).toString();
        QCOMPARE(id, id.toUpper());

        QJsonObject broken = object;
        // Qt's JSON classes are values, so the nested model is changed in a copy, and the array
        // and the object around it have to be put back in turn.
        QJsonArray models = broken.value(QLatin1String("models")).toArray();
        QJsonObject first = models.at(0).toObject();
        first.remove(QLatin1String("isEnabled"));
        models.replace(0, first);
        broken.insert(QLatin1String("models"), models);
        // One model without isEnabled makes the whole library fail to decode, although the second
        // model is complete. The strict fromJson differs here from read, which keeps the models
        // that decode.
        QCOMPARE(ModelLibrary::fromJson(broken), std::nullopt);
        // The models key is required, even when a choice is present.
        QCOMPARE(ModelLibrary::fromJson(QJsonObject{{QStringLiteral("selectedID"), id}}), std::nullopt);
    }

    // What is stored under the key: a library that does not decode as a whole is never taken for an
    // absent one, and its models that decode on their own are kept in order with its choice.
    void readTellsAnUndecodableLibraryFromAnAbsentOne_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<bool>("choiceKept");
        const SavedModel first = model(QStringLiteral("first"));
        SavedModel later = model(QStringLiteral("later"));
        // Builds a model that is complete except for a provider name this code does not know, so
        // that this one entry fails to decode on its own.
        QJsonObject laterJson = later.toJson();
        QJsonObject configuration = laterJson.value(QLatin1String("configuration")).toObject();
        configuration.insert(QLatin1String("provider"), QStringLiteral("futureCloud"));
        laterJson.insert(QLatin1String("configuration"), configuration);
        const auto document = [](const QJsonArray& models, const QUuid& selected) {
            return QVariant(QJsonDocument(QJsonObject{{QStringLiteral("models"), models},
                                                      {QStringLiteral("selectedID"), UuidText::format(selected)}})
                                .toJson(QJsonDocument::Compact));
        };
        using Kind = ModelLibrary::Stored::Kind;
        // An invalid QVariant tells the test to store nothing. The kinds are passed as int, which
        // needs no metatype declaration for a column.
        QTest::newRow("nothing stored") << QVariant() << int(Kind::absent) << QStringList{} << false;
        QTest::newRow("a library") << document({first.toJson()}, first.id) << int(Kind::decoded)
                                   << QStringList{QStringLiteral("first")} << true;
        // The choice names the model that did not decode, and it is kept all the same. After an
        // undecodable read, selectedID may therefore point at a model that is not in the list.
        QTest::newRow("a later version's provider in the second model")
            << document({first.toJson(), laterJson}, later.id) << int(Kind::undecodable)
            << QStringList{QStringLiteral("first")} << true;
        QTest::newRow("only a later version's model")
            << document({laterJson}, later.id) << int(Kind::undecodable) << QStringList{} << true;
        // The bytes are not complete JSON, so neither models nor a choice can be recovered.
        QTest::newRow("cut off") << QVariant(QByteArray("{\"models\":[{\"id\":")) << int(Kind::undecodable)
                                 << QStringList{} << false;
        QTest::newRow("models not a list")
            << QVariant(QByteArray("{\"models\":{}}")) << int(Kind::undecodable) << QStringList{} << false;
        // A QString instead of a QByteArray: a value of another type still counts as stored, not
        // as absent.
        QTest::newRow("text written by hand")
            << QVariant(QStringLiteral("my models")) << int(Kind::undecodable) << QStringList{} << false;
    }
    void readTellsAnUndecodableLibraryFromAnAbsentOne() {
        QFETCH(QVariant, stored);
        QFETCH(int, kind);
        QFETCH(QStringList, models);
        QFETCH(bool, choiceKept);
        MemoryUserDefaults defaults;
        // An earlier configuration is present in all rows, so a wrong migration would show up as
        // one model named "legacy" in the load check at the end.
        model(QStringLiteral("legacy")).configuration.save(defaults);
        if (stored.isValid()) {
            defaults.setValue(QStringLiteral("norvash.modelLibrary.v1"), stored);
        }
        const ModelLibrary::Stored read = ModelLibrary::read(defaults);
        QCOMPARE(int(read.kind), kind);
        QStringList names;
        for (const SavedModel& saved : read.library.models) {
            names.append(saved.configuration.model);
        }
        QCOMPARE(names, models);
        QCOMPARE(read.library.selectedID.has_value(), choiceKept);
        // Only nothing at all is migrated from the earlier configuration.
        QCOMPARE(int(ModelLibrary::load(defaults).models.size()), stored.isValid() ? int(models.size()) : 1);
    }

    void loadMigratesTheEarlierConfiguration() {
        MemoryUserDefaults defaults;
        // With neither a library nor an earlier configuration, load gives an empty library.
        QCOMPARE(ModelLibrary::load(defaults), ModelLibrary{});

        ModelConfiguration legacy = model(QStringLiteral("legacy")).configuration;
        legacy.maxOutputTokens = 0; // out of range, but a migration does not check options
        legacy.save(defaults);
        const ModelLibrary migrated = ModelLibrary::load(defaults);
        QCOMPARE(migrated.models.size(), 1);
        QCOMPARE(migrated.models.first().configuration, legacy);
        QVERIFY(migrated.models.first().isEnabled);
        // The migrated model is enabled and chosen, so it is active at once.
        QCOMPARE(migrated.selectedID, migrated.models.first().id);
        // load does not write the migrated library back. A second load migrates again and draws
        // another id, so the id is stable only once the library has been stored.
        QVERIFY(ModelLibrary::load(defaults).models.first().id != migrated.models.first().id);

        // A stored library wins, also one that does not decode: only an absent one is migrated.
        const ModelLibrary stored = libraryOf({model(QStringLiteral("s"))});
        defaults.setValue(QStringLiteral("norvash.modelLibrary.v1"), json(stored));
        QCOMPARE(ModelLibrary::load(defaults), stored);
        // The earlier configuration is still saved at this point, but the undecodable library
        // keeps it from being migrated, and the result is empty.
        defaults.setValue(QStringLiteral("norvash.modelLibrary.v1"), QByteArray("{\"models\":[{\"id\":1}]}"));
        QCOMPARE(ModelLibrary::load(defaults), ModelLibrary{});
        // Makes the library absent again, so the next load reaches the migration.
        defaults.remove(QStringLiteral("norvash.modelLibrary.v1"));

        // A blank model name is the case in which an earlier configuration is not migrated, unlike
        // the out-of-range option above.
        legacy.model = QStringLiteral(" ");
        legacy.save(defaults);
        QCOMPARE(ModelLibrary::load(defaults), ModelLibrary{});
    }
};

QUILLFEN_TEST(ModelLibraryTest)
#include "ModelLibraryTest.moc"
