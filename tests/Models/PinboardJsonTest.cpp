/*
 * Checks how a pinboard is read from JSON, written back and compared. The slots start from one
 * fixture file, or in one case from a default pinboard, and change a key, a clip or a field before
 * they decode or compare. fromJson() and listFromJson() return optionals and report the path of
 * the bad value through an error pointer. Each call of pinboardFixture() reads the file anew, so
 * changes made by one slot do not reach another.
 */
#include "Models/Pinboard.h"
#include "Models/UuidText.h"
#include "Support/TestRegistry.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

namespace {

QJsonObject pinboardFixture() {
    QFile file(QStringLiteral(QUILLFEN_TEST_DATA "/pinboard.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        // Stops the whole run: an empty object returned from here would look like a fault in the
        // decoding.
        qFatal("missing fixture pinboard.json");
    }
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class PinboardJsonTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesTheFixture() {
        QString error;
        const auto pinboard = Pinboard::fromJson(pinboardFixture(), &error);
        // QVERIFY2 leaves the slot on failure, so the dereferences below are reached with a
        // decoded pinboard.
        QVERIFY2(pinboard, qPrintable(error));
        QCOMPARE(UuidText::format(pinboard->id), QStringLiteral("D4C3B2A1-0000-4000-8000-0000000000AB"));
        QCOMPARE(pinboard->name, QStringLiteral("Recipes"));
        QCOMPARE(pinboard->colorHex, QStringLiteral("#55C857"));
        QCOMPARE(pinboard->isCloudPlaceholder, std::optional<bool>(true));
        QCOMPARE(pinboard->items.size(), 2);
        QCOMPARE(pinboard->items.at(0).text, QStringLiteral("flour"));
        QCOMPARE(pinboard->items.at(1).type, ClipType::color);
        QCOMPARE(pinboard->items.at(1).createdAt.secondsSinceReferenceDate, 700000001.5);
    }

    void placeholderMarkerSurvivesOnlyWhenPresent_data() {
        QTest::addColumn<QJsonValue>("marker"); // undefined removes the key
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << std::optional<bool>();
        QTest::newRow("null") << QJsonValue() << std::optional<bool>();
        QTest::newRow("true") << QJsonValue(true) << std::optional<bool>(true);
        QTest::newRow("false") << QJsonValue(false) << std::optional<bool>(false);
    }

    void placeholderMarkerSurvivesOnlyWhenPresent() {
        QFETCH(QJsonValue, marker);
        QFETCH(std::optional<bool>, expected);
        QJsonObject object = pinboardFixture();
        // The fixture carries the marker as true, so it has to go first or the absent row would
        // decode it.
        object.remove(QLatin1String("isCloudPlaceholder"));
        if (!marker.isUndefined()) {
            object.insert(QLatin1String("isCloudPlaceholder"), marker);
        }
        const auto pinboard = Pinboard::fromJson(object);
        QVERIFY(pinboard);
        QCOMPARE(pinboard->isCloudPlaceholder, expected);
        const QJsonObject written = pinboard->toJson();
        // A null marker reads as no value and is then left out, so null is not written back as
        // null.
        QCOMPARE(written.contains(QLatin1String("isCloudPlaceholder")), expected.has_value());
        QCOMPARE(Pinboard::fromJson(written), pinboard);
    }

    void writesEveryRequiredKey() {
        Pinboard empty;
        empty.name = QStringLiteral("Work");
        empty.colorHex = QStringLiteral("#000000");
        const QJsonObject written = empty.toJson();
        // QJsonObject returns its keys sorted, hence the alphabetical list; the placeholder marker
        // has no value here and is missing from it.
        QCOMPARE(written.keys(), (QStringList{"colorHex", "id", "items", "name"}));
        QCOMPARE(written.value(QLatin1String("items")), QJsonValue(QJsonArray{}));
        // An optional equals a plain value only when it holds one, so a failed decode fails here
        // too.
        QCOMPARE(Pinboard::fromJson(written), empty);
    }

    void rejectsBadPinboards_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined removes the key
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("items missing") << "items" << QJsonValue(QJsonValue::Undefined) << "pinboards[0].items";
        QTest::newRow("items object") << "items" << QJsonValue(QJsonObject{}) << "pinboards[0].items";
        QTest::newRow("name missing") << "name" << QJsonValue(QJsonValue::Undefined) << "pinboards[0].name";
        QTest::newRow("colorHex null") << "colorHex" << QJsonValue() << "pinboards[0].colorHex";
        QTest::newRow("id braced") << "id" << QJsonValue(QStringLiteral("{D4C3B2A1-0000-4000-8000-0000000000AB}"))
                                   << "pinboards[0].id";
        QTest::newRow("marker text") << "isCloudPlaceholder" << QJsonValue(QStringLiteral("yes"))
                                     << "pinboards[0].isCloudPlaceholder";
        QTest::newRow("marker number") << "isCloudPlaceholder" << QJsonValue(1) << "pinboards[0].isCloudPlaceholder";
    }

    // One bad pinboard fails the whole list it is in.
    void rejectsBadPinboards() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, errorStart);
        QJsonObject bad = pinboardFixture();
        if (value.isUndefined()) {
            bad.remove(key);
        } else {
            bad.insert(key, value);
        }
        QString error;
        // The bad pinboard stands first, which gives the index 0 in the expected paths; the intact
        // one after it does not save the list.
        QVERIFY(!Pinboard::listFromJson(QJsonArray{bad, pinboardFixture()}, &error));
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
    }

    void oneBadClipFailsThePinboard() {
        QJsonObject object = pinboardFixture();
        QJsonArray items = object.value(QLatin1String("items")).toArray();
        QJsonObject clip = items.at(1).toObject();
        // Type names are matched with their case: the capital C makes this one unknown.
        clip.insert(QLatin1String("type"), QStringLiteral("Color"));
        items.replace(1, clip);
        // toArray() and toObject() return copies, so the changed clip goes back into the array and
        // the array into the object.
        object.insert(QLatin1String("items"), items);
        QString error;
        QVERIFY(!Pinboard::fromJson(object, &error));
        QVERIFY2(error.startsWith(QLatin1String("pinboard.items[1].type")), qPrintable(error));
    }

    void equalityCoversEveryField() {
        const auto original = Pinboard::fromJson(pinboardFixture());
        QVERIFY(original);
        Pinboard other = *original;
        QCOMPARE(other, *original);
        other.isCloudPlaceholder = false;
        QVERIFY(other != *original);
        other = *original;
        other.items[1].customTitle = QStringLiteral("Green");
        QVERIFY(other != *original);
        other = *original;
        // An e followed by U+0300 and the single character U+00E8 are canonically equivalent.
        // QString's own == tells them apart, so pinboard equality has to treat such names as one.
        other.name = QString::fromUtf8("Cre\u0300me");
        Pinboard composed = other;
        composed.name = QString::fromUtf8("Cr\u00e8me");
        QCOMPARE(composed, other);
    }
};

QUILLFEN_TEST(PinboardJsonTest)
#include "PinboardJsonTest.moc"
