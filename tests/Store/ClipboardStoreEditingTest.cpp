/*
 * Edits the text, colour and title of stored clips and checks what else changes with them: kind,
 * date, position, duplicates, record names and selection. The clip handed to an edit serves to
 * find the stored one by its identifier, so tests go on passing copies whose content is out of
 * date and read the result back from the store. Edited text is dated with the harness clock,
 * h.now. Saves follow an edit with a delay, so tests that count them have to wait or poll.
 */
#include "Models/UuidText.h"
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Leaves the text unset, as a colour clip carries its content in colorHex alone.
ClipItem colorClip(const QString& hex, double createdAt) {
    ClipItem clip;
    clip.type = ClipType::color;
    clip.colorHex = hex;
    clip.createdAt = TimePoint{createdAt};
    return clip;
}

} // namespace

// The text and colour edits return whether they changed a clip, so most tests check both that
// answer and the stored clip.
class ClipboardStoreEditingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The kind follows the new text: rich text with RTF or HTML, a link for one web address, else text.
    // The text is stored as given, white space included.
    void textEdit_data() {
        QTest::addColumn<ClipType>("original");
        QTest::addColumn<QString>("text");
        // The formatted form given with the text: "rtf", "html" or none.
        QTest::addColumn<QString>("rich");
        // For a refused edit "changed" is false and "kind" repeats the original type.
        QTest::addColumn<bool>("changed");
        QTest::addColumn<ClipType>("kind");
        // The original is a link, yet plain words make it text: the kind is worked out anew and
        // not carried over.
        QTest::newRow("plain") << ClipType::link << "hello" << QString() << true << ClipType::text;
        // Text of nothing but white space is refused, so a clip cannot be emptied by an edit.
        QTest::newRow("blank") << ClipType::text << " \n\t " << QString() << false << ClipType::text;
        // White space around the address is ignored when the kind is chosen, but it stays in the
        // stored text.
        QTest::newRow("padded address") << ClipType::text << "  https://example.com/a \n"
                                        << QString() << true << ClipType::link;
        // The original is rich text, but no formatted form comes with the edit, so the address
        // decides and the clip becomes a link.
        QTest::newRow("http") << ClipType::richText << "http://example.com" << QString() << true << ClipType::link;
        QTest::newRow("upper-case scheme")
            << ClipType::text << "HTTPS://example.com" << QString() << true << ClipType::link;
        QTest::newRow("other scheme") << ClipType::text << "ftp://example.com/x" << QString() << true << ClipType::text;
        // The third slash ends the host before it begins. A web scheme without a host does not
        // make a link.
        QTest::newRow("no host") << ClipType::text << "https:///path" << QString() << true << ClipType::text;
        // The whole text has to be one address. A second address or a further line, as in the row
        // after next, makes it plain text.
        QTest::newRow("two addresses") << ClipType::text << "https://a.com https://b.com" << QString() << true
                                       << ClipType::text;
        QTest::newRow("address then more")
            << ClipType::text << "https://a.com\nmore" << QString() << true << ClipType::text;
        // A formatted form is looked at before the address, so this is rich text although the text
        // alone would be a link.
        QTest::newRow("rich text wins") << ClipType::text << "https://example.com"
                                        << "rtf" << true << ClipType::richText;
        QTest::newRow("HTML kept") << ClipType::richText << "Bold words"
                                   << "html" << true << ClipType::richText;
        QTest::newRow("HTML wins over an address") << ClipType::richText << "https://example.com"
                                                   << "html" << true << ClipType::richText;
        // Images and colours have no text to edit, so the text edit turns them down.
        QTest::newRow("image refused") << ClipType::image << "text" << QString() << false << ClipType::image;
        QTest::newRow("colour refused") << ClipType::color << "text" << QString() << false << ClipType::color;
    }
    void textEdit() {
        QFETCH(ClipType, original);
        QFETCH(QString, text);
        QFETCH(QString, rich);
        QFETCH(bool, changed);
        QFETCH(ClipType, kind);
        StoreHarness h;
        ClipboardStore& store = h.make();
        ClipItem clip = textClip(QStringLiteral("before"), 1000, original);
        // Each clip starts with HTML. A row that gives none expects it to be gone afterwards,
        // since old formatting would no longer match the new text.
        clip.htmlData = QByteArray("<b>before</b>");
        if (original == ClipType::image || original == ClipType::color) {
            clip.text.reset();
        }
        store.setHistory({clip});
        const std::optional<QByteArray> rtf =
            rich == QLatin1String("rtf") ? std::optional<QByteArray>(QByteArray("{\\rtf1 x}")) : std::nullopt;
        const std::optional<QByteArray> html =
            rich == QLatin1String("html") ? std::optional<QByteArray>(QByteArray("<b>Bold</b> words")) : std::nullopt;

        QCOMPARE(store.updateTextContent(text, rtf, clip, html), changed);
        const ClipItem stored = store.history().first();
        QCOMPARE(stored.type, kind);
        if (changed) {
            QCOMPARE(stored.text, std::optional<QString>(text));
            QCOMPARE(stored.rtfData, rtf);
            QCOMPARE(stored.htmlData, html);
            QCOMPARE(stored.id, clip.id);
        } else {
            // The whole clip is compared, so a refused edit may not touch the date or the old HTML
            // either.
            QCOMPARE(stored, clip);
        }
    }

    // Saving the editor unchanged is no edit: no new date, no move, no save.
    void unchangedEditDoesNothing() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = textClips(3, 1000);
        store.setHistory(clips);
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);
        // The text equals what the clip already holds and there was no formatting to lose, so
        // nothing differs. The next call names a clip the store does not have and is refused as
        // well.
        QVERIFY(!store.updateTextContent(*clips.at(2).text, std::nullopt, clips.at(2)));
        QVERIFY(!store.updateTextContent(QStringLiteral("gone"), std::nullopt, textClip(QStringLiteral("x"), 1)));
        QCOMPARE(store.history(), clips);
        // A save would come only after a delay, so its absence means something only once some time
        // has passed.
        QTest::qWait(600);
        QCOMPARE(saved.count(), 0);
    }

    // An edited history clip comes to the front with the time of the edit; other clips whose
    // content key now matches (a link with that text too) are dropped without a tombstone.
    void historyEditMovesToFrontAndDropsDuplicates() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem first = textClip(QStringLiteral("first"), 1000);
        // A link with the very text that the third clip is about to get. Its kind does not protect
        // it from being dropped as a duplicate.
        const ClipItem link = textClip(QStringLiteral("https://example.com"), 999, ClipType::link);
        const ClipItem edited = textClip(QStringLiteral("third"), 998);
        const ClipItem last = textClip(QStringLiteral("last"), 997);
        Pinboard pinboard;
        // The same content on a pinboard must survive, because an edit in the history removes
        // duplicates from the history only.
        pinboard.items = {textClip(QStringLiteral("https://example.com"), 5)};
        store.setHistory({first, link, edited, last});
        store.setPinboards({pinboard});
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);

        QVERIFY(store.updateTextContent(QStringLiteral("https://example.com"), std::nullopt, edited));
        // The order first, link, edited, last becomes edited, first, last: the edited clip moves
        // to the front and the link disappears.
        QCOMPARE(idsOf(store.history()), (QList<QUuid>{edited.id, first.id, last.id}));
        const ClipItem now = store.history().first();
        QCOMPARE(now.type, ClipType::link);
        // The clip was dated 998 and now carries the harness time, which fits its new place at the
        // front.
        QCOMPARE(now.createdAt, h.now);
        QCOMPARE(store.pinboards(), QList<Pinboard>{pinboard});
        QVERIFY(store.cloudDeletedRecordNames().isEmpty());
        // The save is still to come when the edit returns, so the count is polled until it
        // arrives.
        QTRY_COMPARE(saved.count(), 1);
    }

    // A pinboard clip is re-dated in place; duplicates go from that pinboard only. The history clip
    // it was saved from has another identifier and is left alone.
    void pinboardEditStaysInPlace() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem historyClip = textClip(QStringLiteral("c"), 1000);
        store.setHistory({historyClip, textClip(QStringLiteral("a"), 999)});
        const QUuid id = store.addPinboard(QStringLiteral("p"), QStringLiteral("#000000")).id;
        store.saveToPinboard(textClip(QStringLiteral("a"), 10), id);
        store.saveToPinboard(textClip(QStringLiteral("b"), 20), id);
        store.saveToPinboard(historyClip, id);
        // The latest clip saved to a board comes first, so the items read c, b, a.
        const QList<ClipItem> before = store.pinboards().first().items;
        QCOMPARE(before.size(), 3);

        // Changing c to "a" makes the third item a duplicate. It is dropped, leaving the edited
        // clip and b in their old places.
        QVERIFY(store.updateTextContent(QStringLiteral("a"), std::nullopt, before.at(0)));
        const QList<ClipItem> after = store.pinboards().first().items;
        QCOMPARE(idsOf(after), (QList<QUuid>{before.at(0).id, before.at(1).id}));
        QCOMPARE(after.at(0).text, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(after.at(0).createdAt, h.now);
        // The history has an "a" of its own, which stays although a pinned clip now has the same
        // content.
        QCOMPARE(store.history().size(), 2);
        QCOMPARE(store.history().first(), historyClip);
    }

    // Editing by identifier reaches the history clip and a pinboard clip carrying the same
    // identifier, and no clip with another one.
    void editReachesOnlyThatIdentifier() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem clip = textClip(QStringLiteral("shared"), 1000);
        // Equal in content to the first clip but with its own identifier, so an edit that searched
        // by content would wrongly reach it.
        ClipItem copy = textClip(QStringLiteral("shared"), 1000);
        Pinboard pinboard;
        pinboard.items = {clip, copy};
        Pinboard other;
        other.items = {copy};
        store.setHistory({clip});
        store.setPinboards({pinboard, other});

        QVERIFY(store.updateTextContent(QStringLiteral("new"), std::nullopt, clip));
        // The clip passed here still says "shared" while the stored one already says "new". The
        // identifier finds it all the same.
        store.setTitle(QStringLiteral("Title"), clip);
        QCOMPARE(store.history().first().text, std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(store.history().first().customTitle, std::optional<QString>(QStringLiteral("Title")));
        const QList<ClipItem> items = store.pinboards().at(0).items;
        QCOMPARE(idsOf(items), (QList<QUuid>{clip.id, copy.id}));
        QCOMPARE(items.at(0).text, std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(items.at(0).customTitle, std::optional<QString>(QStringLiteral("Title")));
        // The neighbour on the same board keeps its old text and has no title, and it is not
        // dropped, since "shared" and "new" differ.
        QCOMPARE(items.at(1), copy);
        QCOMPARE(store.pinboards().at(1), other);
    }

    // "#" and six upper-case digits; an alpha part is dropped; anything else is refused.
    void colourEdit_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower case, no #") << "a1b2c3"
                                          << "#A1B2C3";
        // Eight digits are read as six for the colour and two for alpha: 112233 is kept and 44 is
        // cut off.
        QTest::newRow("with alpha") << "#11223344"
                                    << "#112233";
        // The short form is not expanded to six digits; it is refused.
        QTest::newRow("three digits") << "#abc"
                                      << "";
        QTest::newRow("not hex") << "zzzzzz"
                                 << "";
        // This is the colour the clip starts with, so there is nothing to change and the edit
        // reports false.
        QTest::newRow("same colour") << "#FF0000"
                                     << "";
    }
    void colourEdit() {
        QFETCH(QString, entered);
        QFETCH(QString, stored);
        StoreHarness h;
        ClipboardStore& store = h.make();
        const ClipItem clip = colorClip(QStringLiteral("#FF0000"), 1000);
        store.setHistory({clip, textClip(QStringLiteral("text"), 999)});
        // A row without a stored colour expects a refusal, and the clip then has to keep #FF0000.
        QCOMPARE(store.updateColorContent(entered, clip), !stored.isEmpty());
        QCOMPARE(store.history().first().colorHex.value(), stored.isEmpty() ? *clip.colorHex : stored);
        // A valid colour is still refused when the clip is text.
        QVERIFY(!store.updateColorContent(QStringLiteral("#00FF00"), store.history().last()));
    }

    // An edited clip is live content again, so its name has to leave both the pruned and the
    // cloud-deleted set. The other name belongs to no clip and stays in both.
    void editLiftsRecordNames() {
        StoreHarness h;
        const ClipItem clip = textClip(QStringLiteral("old"), 1000);
        const QString name = UuidText::format(clip.id);
        const QString other = UuidText::format(QUuid::createUuid());
        h.writeData(h.storePath(), snapshotJson({clip}, {}, QSet<QString>{name, other}, QSet<QString>{name, other}));
        ClipboardStore& store = h.make();
        QVERIFY(store.updateTextContent(QStringLiteral("new"), std::nullopt, clip));
        QCOMPARE(store.retentionPrunedRecordNames(), QSet<QString>{other});
        QCOMPARE(store.cloudDeletedRecordNames(), QSet<QString>{other});
    }

    // An edited selected clip stays selected while visible; once the search hides it, the first
    // visible clip is selected.
    void selectionAfterEdit() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips{textClip(QStringLiteral("apple one"), 1000),
                                    textClip(QStringLiteral("apple two"), 999)};
        store.setHistory(clips);
        store.setSearchText(QStringLiteral("apple"));
        store.setSelectedID(clips.at(1).id);

        // The edit moves the clip from second to first place. The selection is held by identifier,
        // so it follows the clip.
        QVERIFY(store.updateTextContent(QStringLiteral("apple three"), std::nullopt, clips.at(1)));
        QCOMPARE(store.selectedID(), std::optional<QUuid>(clips.at(1).id));
        // "banana" does not match the search, so "apple one" is the only visible clip left and
        // takes over the selection.
        QVERIFY(store.updateTextContent(QStringLiteral("banana"), std::nullopt, clips.at(1)));
        QCOMPARE(store.selectedID(), std::optional<QUuid>(clips.at(0).id));
    }

    // A title changes nothing else; an empty one is stored as empty; a missing clip still saves.
    void setTitle() {
        StoreHarness h;
        ClipboardStore& store = h.make();
        const QList<ClipItem> clips = textClips(2, 1000);
        store.setHistory(clips);
        QSignalSpy saved(&store, &ClipboardStore::storeDidSave);

        store.setTitle(QString(), clips.at(1));
        // The title is set but empty, which is not the same as having no title, so the expected
        // clip needs an empty string here and not a reset.
        ClipItem expected = clips.at(1);
        expected.customTitle = QString();
        // Order and date stay as they were: unlike a text edit, a title does not bring the clip to
        // the front.
        QCOMPARE(store.history(), (QList<ClipItem>{clips.at(0), expected}));
        // An empty title does not blank the display: the clip is shown under the same title as
        // before.
        QCOMPARE(store.history().at(1).displayTitle(), clips.at(1).displayTitle());
        // Waiting here keeps the two saves apart. If the second call came before the first save,
        // the delayed saves could merge into one and the count would not reach 2.
        QTRY_COMPARE(saved.count(), 1);

        store.setTitle(QStringLiteral("nobody"), textClip(QStringLiteral("x"), 1));
        QTRY_COMPARE(saved.count(), 2);
    }
};

QUILLFEN_TEST(ClipboardStoreEditingTest)
#include "ClipboardStoreEditingTest.moc"
