/*
 * Checks how the analytics choice, the identifier and unsent events are encoded, decoded and
 * stored. The first tests work on the state alone: its JSON form, its strict decoding and the
 * steps of a withdrawal. The later ones fill up to three places, a denial barrier and a legacy
 * value in the settings and a state file, then watch which of them a load takes and what a save
 * replaces. Each of these makes its own in-memory settings and, where files matter, a temporary
 * directory, so none sees another's data. Saves are coroutines, which a helper waits for.
 */
#include "Analytics/DeviceAnalyticsStore.h"
#include "Platform/Offline/MemoryInfoDictionary.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestFiles.h"
#include "Support/TestRegistry.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using State = DeviceAnalyticsState;

// A declined state holds no identifier of its own; the old one lives on only inside the pending
// withdrawal. Encoded, this is what the tests use as a valid denial barrier.
State declinedWith(const QString& identifier) {
    State state;
    state.choice = State::Choice::declined;
    state.pendingWithdrawals = {{QStringLiteral("r-1"), identifier}};
    return state;
}

State allowed(const QString& identifier) {
    State state;
    state.choice = State::Choice::allowed;
    state.identifier = identifier;
    return state;
}

// Blocks until the coroutine is done and passes on its result, so that a test can look at the disk
// and the settings right afterwards. False means the state was not saved.
bool runSave(DeviceAnalyticsWriter& writer, const State& state) {
    return QCoro::waitFor(writer.save(state));
}

} // namespace

class DeviceAnalyticsStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fields without a value, such as identifier and pendingEvents, are left out rather than
    // written as null, while an empty pendingWithdrawals list is still written.
    void emptyStateForm() {
        QCOMPARE(State().encode(),
                 QByteArray("{\"choice\":\"undecided\",\"firstDelivered\":false,\"pendingWithdrawals\":[]}"));
    }

    void roundTripKeepsEveryField() {
        State state = allowed(QStringLiteral("id-1"));
        state.lastReceiptID = QStringLiteral("r-0");
        state.lastDeliveredDay = QStringLiteral("2025-03-01");
        State::QueuedEvent event;
        event.id = QStringLiteral("e-1");
        event.name = QStringLiteral("app_diagnostic");
        // The fraction .25 has an exact binary form, so the comparison after the round trip does
        // not hang on rounding.
        event.timestamp.secondsSinceReferenceDate = 760'000'000.25;
        event.day = QStringLiteral("2025-03-02");
        event.metadata =
            State::Metadata{QStringLiteral("1.0"), QStringLiteral("7"), QStringLiteral("direct"), 12, true};
        event.diagnostic = AppDiagnostic{DiagnosticArea::ocr, DiagnosticCode::failed};
        state.pendingEvents = QList<State::QueuedEvent>{event};
        QCOMPARE(State::decode(state.encode()), state);
        // An empty queue stays an empty list, apart from an absent one.
        state.pendingEvents = QList<State::QueuedEvent>();
        QVERIFY(state.encode().contains("\"pendingEvents\":[]"));
        QCOMPARE(State::decode(state.encode())->pendingEvents, state.pendingEvents);
    }

    // Decoding is all or nothing: one bad member, even deep inside a queued event, makes decode()
    // return no state at all instead of a partly filled one.
    void decodeRejectsWholeDocument_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("unknown choice")
            << QByteArray("{\"pendingWithdrawals\":[],\"choice\":\"maybe\",\"firstDelivered\":false}") << false;
        QTest::newRow("no firstDelivered") << QByteArray("{\"pendingWithdrawals\":[],\"choice\":\"allowed\"}") << false;
        // An event needs only id, name, timestamp and day; metadata and diagnostic may be missing.
        // The next row takes away the day, and the document no longer decodes.
        QTest::newRow("minimal event")
            << QByteArray("{\"pendingWithdrawals\":[],\"choice\":\"allowed\",\"firstDelivered\":false,"
                          "\"pendingEvents\":[{\"id\":\"a\",\"name\":\"n\",\"timestamp\":1,\"day\":\"d\"}]}")
            << true;
        QTest::newRow("event without day")
            << QByteArray("{\"pendingWithdrawals\":[],\"choice\":\"allowed\",\"firstDelivered\":false,"
                          "\"pendingEvents\":[{\"id\":\"a\",\"name\":\"n\",\"timestamp\":1}]}")
            << false;
        // The code "failed" is a known one, so it is the unknown area alone that sinks the
        // document. A diagnostic may be absent but not wrong.
        QTest::newRow("bad diagnostic")
            << QByteArray(
                   "{\"pendingWithdrawals\":[],\"choice\":\"allowed\",\"firstDelivered\":false,\"pendingEvents\":"
                   "[{\"id\":\"a\",\"name\":\"n\",\"timestamp\":1,\"day\":\"d\",\"diagnostic\":{\"area\":\"x\","
                   "\"code\":\"failed\"}}]}")
            << false;
        QTest::newRow("truncated") << QByteArray("{\"pendingWithdrawals\":[],\"choi") << false;
    }
    void decodeRejectsWholeDocument() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(State::decode(json).has_value(), decodes);
    }

    // queueWithdrawal() moves the identifier into the pending list under the given request id,
    // sets the choice to declined and clears the delivery marks. Acknowledging that request id
    // later removes the entry and records the id as the last receipt.
    void withdrawalOperations() {
        State state = allowed(QStringLiteral("x"));
        state.firstDelivered = true;
        state.lastDeliveredDay = QStringLiteral("2025-01-01");
        state.queueWithdrawal(QStringLiteral("r1"));
        QCOMPARE(state.choice, State::Choice::declined);
        QVERIFY(!state.identifier && !state.firstDelivered && !state.lastDeliveredDay);
        QCOMPARE(state.pendingWithdrawals, (QList<State::Withdrawal>{{QStringLiteral("r1"), QStringLiteral("x")}}));

        // No identifier left: nothing more is queued.
        state.queueWithdrawal(QStringLiteral("r2"));
        QCOMPARE(state.pendingWithdrawals.size(), 1);
        // A blank request id queues nothing even though an identifier is there to withdraw.
        State blank = allowed(QStringLiteral("y"));
        blank.queueWithdrawal(QString());
        QVERIFY(blank.pendingWithdrawals.isEmpty());

        // An id that matches no pending entry must leave no receipt behind.
        state.acknowledgeWithdrawal(QStringLiteral("unknown"));
        QVERIFY(!state.lastReceiptID);
        state.acknowledgeWithdrawal(QStringLiteral("r1"));
        QCOMPARE(state.lastReceiptID, QStringLiteral("r1"));
        QVERIFY(state.pendingWithdrawals.isEmpty());

        // Entries are matched by identifier, not by request id. The list already holds c for x, so
        // a for x is dropped and c keeps its place; y is new, so b is appended, giving c/x and
        // b/y.
        State merged;
        merged.pendingWithdrawals = {{QStringLiteral("c"), QStringLiteral("x")}};
        merged.retainWithdrawals(
            {{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("y")}});
        QCOMPARE(merged.pendingWithdrawals, (QList<State::Withdrawal>{{QStringLiteral("c"), QStringLiteral("x")},
                                                                      {QStringLiteral("b"), QStringLiteral("y")}}));
    }

    void metadataReadsOnlyTexts() {
        // The version is stored as the number 3, not as a text, and is therefore read as "unknown"
        // instead of being converted to "3". Channel and test flag have no entry and fall back to
        // "direct" and false.
        MemoryInfoDictionary info({{QStringLiteral("CFBundleShortVersionString"), 3},
                                   {QStringLiteral("CFBundleVersion"), QStringLiteral("42")}});
        const State::Metadata metadata = State::Metadata::current(info);
        QCOMPARE(metadata.version, QStringLiteral("unknown"));
        QCOMPARE(metadata.build, QStringLiteral("42"));
        QCOMPARE(metadata.channel, QStringLiteral("direct"));
        QVERIFY(!metadata.isTest);
    }

    // Places are asked in the order barrier, file, legacy, and the first one present decides. If
    // the file or the legacy value is present but does not decode, nothing loads; an unusable
    // barrier still means declined.
    void loadOrder_data() {
        QTest::addColumn<QByteArray>("barrier");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QByteArray>("expected"); // empty: nothing loads

        // A null array means "not stored", while QByteArray("") is empty but not null and makes
        // the test store a file of zero bytes. The test tells them apart with isNull(), so the two
        // must not be exchanged in the rows.
        const QByteArray none;
        const QByteArray empty = State().encode();
        const QByteArray allowedState = allowed(QStringLiteral("f")).encode();
        const QByteArray declinedState = declinedWith(QStringLiteral("b")).encode();
        // What a load gives when a barrier exists but cannot be used as it stands: declined, with
        // no withdrawals. An allowed state in the file never wins against a barrier.
        State freshDeclined;
        freshDeclined.choice = State::Choice::declined;
        QTest::newRow("nothing stored") << none << none << none << empty;
        QTest::newRow("legacy not JSON") << none << none << QByteArray("{nope") << none;
        QTest::newRow("legacy valid") << none << none << allowedState << allowedState;
        QTest::newRow("file beats legacy") << none << allowedState << empty << allowedState;
        // The legacy value here would decode, yet it is not used as a substitute: falling back to
        // it could bring back an older choice.
        QTest::newRow("corrupt file beats legacy") << none << QByteArray("{\"pendingWith") << empty << none;
        QTest::newRow("empty file") << none << QByteArray("") << empty << none;
        QTest::newRow("barrier beats file") << declinedState << allowedState << none << declinedState;
        // This barrier decodes, so it is neither copied aside nor rewritten, although the load
        // gives the plain declined state in its place.
        QTest::newRow("barrier not declined") << allowedState << allowedState << none << freshDeclined.encode();
        QTest::newRow("barrier not JSON") << QByteArray("xx") << allowedState << none << freshDeclined.encode();
        QTest::newRow("barrier cut off with a withdrawal")
            << QByteArray("{\"pendingWithdrawals\":[{\"requestID\":\"r\",\"identifier\":\"i\"}],\"choice\":"
                          "\"declined\",\"firstDeliv")
            << allowedState << none << freshDeclined.encode();
    }
    void loadOrder() {
        QFETCH(QByteArray, barrier);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, legacy);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        const QString path = dir.filePath(QStringLiteral("device-analytics.json"));
        if (!barrier.isNull()) {
            defaults.setValue(DeviceAnalyticsFileStore::barrierKey, barrier);
        }
        if (!file.isNull()) {
            writeFile(path, file);
        }
        if (!legacy.isNull()) {
            defaults.setValue(DeviceAnalyticsStore::legacyKey, legacy);
        }
        // Puts the settings path inside the temporary directory, which is deleted with its
        // contents when the test ends.
        defaults.file = dir.filePath(QStringLiteral("Quillfen.conf"));
        QList<std::optional<QString>> kept;
        // The second argument holds the path of the copy made; the tests require it to be set and
        // read the kept bytes from there.
        const auto told = [&kept](const QString&, const std::optional<QString>& copy) { kept.append(copy); };
        const auto loaded = DeviceAnalyticsFileStore(path, DeviceAnalyticsStore(defaults), told).load();
        // A null expected value stands for a load that returns nothing, which is different from a
        // load that returns an empty state.
        QCOMPARE(loaded.has_value(), !expected.isNull());
        if (loaded) {
            QCOMPARE(loaded->encode(), expected);
        }
        // A barrier that does not decode may hold withdrawals: they are copied aside and told once,
        // as the barrier then holds the declined state it stands for. Nothing else is written.
        const bool barrierUnread = !barrier.isNull() && !State::decode(barrier);
        QCOMPARE(kept.size(), barrierUnread ? 1 : 0);
        if (barrierUnread) {
            QVERIFY(kept.first());
            QCOMPARE(readFile(*kept.first()), barrier);
            QCOMPARE(defaults.data(DeviceAnalyticsFileStore::barrierKey), expected);
        } else if (!barrier.isNull()) {
            QCOMPARE(defaults.data(DeviceAnalyticsFileStore::barrierKey), barrier);
        }
        // A null and an empty QByteArray compare equal, so rows without a file need only that
        // reading the path yields no bytes.
        QCOMPARE(readFile(path), file);
    }

    void oversizedFileIsNotRead() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        const QString path = dir.filePath(QStringLiteral("device-analytics.json"));
        QByteArray big = allowed(QStringLiteral("f")).encode();
        // Blanks after the closing brace are still valid JSON, so the content would decode; it is
        // the size alone, the encoded length plus the maximum, that makes the load refuse.
        big.append(QByteArray(DeviceAnalyticsFileStore::maximumFileBytes, ' '));
        writeFile(path, big);
        QVERIFY(!DeviceAnalyticsFileStore(path, DeviceAnalyticsStore(defaults)).load());
    }

    // Setting or removing the barrier counts as done only once the settings are synchronized. With
    // synchronizeSucceeds set to false both calls return false, so a caller must not take the
    // value in memory as proof that the denial is stored.
    void barrierNeedsTheFlush() {
        MemoryUserDefaults defaults;
        DeviceAnalyticsFileStore store{QString(), DeviceAnalyticsStore(defaults)};
        const QByteArray data = declinedWith(QStringLiteral("b")).encode();
        QVERIFY(store.saveDenial(data));
        QCOMPARE(defaults.data(DeviceAnalyticsFileStore::barrierKey), data);
        QVERIFY(store.clearDenial());
        QVERIFY(!defaults.hasStoredValue(DeviceAnalyticsFileStore::barrierKey));
        defaults.synchronizeSucceeds = false;
        QVERIFY(!store.saveDenial(data));
        QVERIFY(!store.clearDenial());
    }

    // Two folder levels are missing, so the save has to create them before it writes. The legacy
    // value goes only because the file now holds the state.
    void writerMakesOwnerOnlyFileAndDropsLegacy() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        defaults.setValue(DeviceAnalyticsStore::legacyKey, State().encode());
        const QString path = dir.filePath(QStringLiteral("missing/folder/device-analytics.json"));
        DeviceAnalyticsWriter writer(DeviceAnalyticsFileStore(path, DeviceAnalyticsStore(defaults)));
        const State state = allowed(QStringLiteral("w"));
        QVERIFY(runSave(writer, state));
        QCOMPARE(readFile(path), state.encode());
        QVERIFY(!defaults.hasStoredValue(DeviceAnalyticsStore::legacyKey));
        // The keyword struct is needed because a function has the name stat as well.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask removes the file type bits and leaves the permissions: 0600 for the file and
        // 0700 for the folder that directly holds it.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    // What the writer would replace and cannot read may hold a withdrawal that was never sent: a state
    // file is moved aside, a legacy value copied beside the settings, each told, before the write
    // goes on. What reads is replaced as before, unkept.
    void writerKeepsWhatDoesNotDecodeAside_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<int>("keptFiles");
        const QByteArray none;
        const QByteArray cutOff("{\"pendingWithdrawals\":[{\"requestID\":\"req-1\",\"identifier\":\"old-identifier-"
                                "1234\"}],\"choice\":\"declined\",\"firstDeliv");
        // Valid JSON followed by blanks, so it would decode if it were read; the size limit makes
        // it count as unreadable, and the writer has to keep it like a damaged file.
        QByteArray tooLarge = declinedWith(QStringLiteral("old")).encode();
        tooLarge.append(QByteArray(DeviceAnalyticsFileStore::maximumFileBytes, ' '));
        QTest::newRow("file cut off with a withdrawal") << cutOff << none << 1;
        QTest::newRow("empty file") << QByteArray("") << none << 1;
        QTest::newRow("file larger than any state") << tooLarge << none << 1;
        QTest::newRow("file that reads") << declinedWith(QStringLiteral("old")).encode() << none << 0;
        QTest::newRow("legacy value cut off") << none << cutOff << 1;
        QTest::newRow("legacy value that reads") << none << declinedWith(QStringLiteral("old")).encode() << 0;
        // File and legacy value are judged separately, so the same bytes in both places give two
        // copies.
        QTest::newRow("both cut off") << cutOff << cutOff << 2;
    }
    void writerKeepsWhatDoesNotDecodeAside() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, legacy);
        QFETCH(int, keptFiles);
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        defaults.file = dir.filePath(QStringLiteral("Quillfen.conf"));
        const QString path = dir.filePath(QStringLiteral("data/device-analytics.json"));
        if (!file.isNull()) {
            writeFile(path, file);
        }
        if (!legacy.isNull()) {
            defaults.setValue(DeviceAnalyticsStore::legacyKey, legacy);
        }
        QList<std::optional<QString>> kept;
        const auto told = [&kept](const QString&, const std::optional<QString>& copy) { kept.append(copy); };
        DeviceAnalyticsWriter writer(DeviceAnalyticsFileStore(path, DeviceAnalyticsStore(defaults), told));
        const State state = allowed(QStringLiteral("new"));
        QVERIFY(runSave(writer, state));
        QCOMPARE(readFile(path), state.encode());
        QVERIFY(!defaults.hasStoredValue(DeviceAnalyticsStore::legacyKey));
        QCOMPARE(int(kept.size()), keptFiles);
        QList<QByteArray> keptBytes;
        for (const std::optional<QString>& copy : kept) {
            QVERIFY(copy);
            keptBytes.append(readFile(*copy));
        }
        // Repeats the writer's rule to work out which bytes must have been kept. Size is tested
        // first because the oversized file would pass decode(). The file comes before the legacy
        // value, and the comparison below also fixes that order.
        QList<QByteArray> unread;
        if (!file.isNull() && (file.size() > DeviceAnalyticsFileStore::maximumFileBytes || !State::decode(file))) {
            unread.append(file);
        }
        if (!legacy.isNull() && !State::decode(legacy)) {
            unread.append(legacy);
        }
        QCOMPARE(keptBytes, unread);
        // The next write finds a state that reads and keeps nothing more.
        QVERIFY(runSave(writer, state));
        QCOMPARE(int(kept.size()), keptFiles);
    }

    // A save that fails must report false and leave the legacy value alone, since that may be the
    // only stored state. Removing it before the file is written would lose the choice and any
    // pending withdrawals.
    void failedWriteKeepsLegacy() {
        QTemporaryDir dir;
        MemoryUserDefaults defaults;
        defaults.setValue(DeviceAnalyticsStore::legacyKey, State().encode());
        // A file where the folder should be.
        writeFile(dir.filePath(QStringLiteral("blocked")), "x");
        DeviceAnalyticsWriter writer(DeviceAnalyticsFileStore(
            dir.filePath(QStringLiteral("blocked/device-analytics.json")), DeviceAnalyticsStore(defaults)));
        QVERIFY(!runSave(writer, allowed(QStringLiteral("w"))));
        QVERIFY(defaults.hasStoredValue(DeviceAnalyticsStore::legacyKey));
    }
};

QUILLFEN_TEST(DeviceAnalyticsStateTest)
#include "DeviceAnalyticsStateTest.moc"
