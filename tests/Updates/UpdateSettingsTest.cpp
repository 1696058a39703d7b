/*
 * Checks how UpdateSettings accepts a configuration and drives an updater, with a counting fake in
 * place of the real driver. The configured() map is valid as it stands, and the data rows alter
 * one part of it at a time. The factory given to the settings hands over a FakeDriver and keeps a
 * plain pointer to it, through which tests change the driver's state and read its counters. That
 * pointer is null until the factory runs, so the tests use it only after startIfNeeded().
 */
#include "Updates/UpdateSettings.h"
#include "Support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// 32 bytes is the key length the configuration accepts; the rows with 31 and 33 bytes are refused.
const QString key32 = QString::fromLatin1(QByteArray(32, 'k').toBase64());

// Starts from a complete, valid map and applies the changes over it. A valid value replaces or
// adds an entry, while an invalid QVariant removes it: {channel, QVariant()} leaves just the feed
// address and the key.
QVariantMap configured(const QVariantMap& changes = {}) {
    QVariantMap info{{QStringLiteral("QuillfenDistributionChannel"), QStringLiteral("direct")},
                     {QStringLiteral("UpdateFeedURL"), QStringLiteral("https://updates.example:8443/feed.xml")},
                     {QStringLiteral("UpdatePublicKey"), key32}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isValid()) {
            info.insert(it.key(), it.value());
        } else {
            info.remove(it.key());
        }
    }
    return info;
}

// The updater as the settings see it, with every call counted.
struct FakeDriver : DirectUpdateDriving {
    bool canCheck = true;
    bool checks = false;
    bool downloads = false;
    // Stays set until a test resets it, so start() keeps failing the same way until then.
    std::optional<UpdaterError> startError;
    int starts = 0;
    int checksRun = 0;
    // Counts calls to both setters, even when the value is the one already held, so a redundant
    // write shows up.
    int writes = 0;

    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticChecks() const override { return checks; }
    void setAutomaticChecks(bool on) override {
        checks = on;
        ++writes;
    }
    bool automaticDownloads() const override { return downloads; }
    void setAutomaticDownloads(bool on) override {
        downloads = on;
        ++writes;
    }
    std::optional<UpdaterError> start() override {
        ++starts;
        return startError;
    }
    void checkForUpdates() override { ++checksRun; }
};

} // namespace

class UpdateSettingsTest : public QObject {
    Q_OBJECT
private:
    // Not owned: the unique_ptr returned by the factory owns the driver, so this pointer is good
    // only while the settings keep it.
    FakeDriver* driver = nullptr;
    int made = 0;

    // The factory captures this test object, so each driver it builds raises made and replaces
    // driver.
    std::unique_ptr<UpdateSettings> make(const QVariantMap& info = configured()) {
        return std::make_unique<UpdateSettings>(DistributionChannel::direct, info,
                                                [this](const DirectUpdateConfiguration&) {
                                                    ++made;
                                                    auto fake = std::make_unique<FakeDriver>();
                                                    // The pointer has to be taken before the return,
                                                    // which moves ownership out of fake.
                                                    driver = fake.get();
                                                    return fake;
                                                });
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no count or dangling
    // pointer carries over.
    void init() {
        driver = nullptr;
        made = 0;
    }

    // Each row holds the changes to the valid map and whether fromInfo should still yield a
    // configuration.
    void configuration_data() {
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<bool>("present");
        const QString channel = QStringLiteral("QuillfenDistributionChannel");
        const QString feed = QStringLiteral("UpdateFeedURL");
        const QString key = QStringLiteral("UpdatePublicKey");
        QTest::newRow("complete") << QVariantMap() << true;
        // The channel must match exactly: a capital letter, a trailing space or a value that is
        // not text makes the configuration absent.
        QTest::newRow("channel in capitals") << QVariantMap{{channel, QStringLiteral("Direct")}} << false;
        QTest::newRow("channel with a space") << QVariantMap{{channel, QStringLiteral("direct ")}} << false;
        QTest::newRow("channel a number") << QVariantMap{{channel, 1}} << false;
        // The usual channel entry is removed here, so the one under the other prefix has to be
        // enough by itself.
        QTest::newRow("second prefix decides")
            << QVariantMap{{channel, QVariant()},
                           {QStringLiteral("SelvaneDistributionChannel"), QStringLiteral("direct")}}
            << true;
        QTest::newRow("http elsewhere") << QVariantMap{{feed, QStringLiteral("http://updates.example/feed.xml")}}
                                        << false;
        QTest::newRow("http to this machine")
            << QVariantMap{{feed, QStringLiteral("http://127.0.0.1:9/feed.xml")}} << true;
        // Three slashes leave the host empty, although the address still has a scheme and a path.
        QTest::newRow("no host") << QVariantMap{{feed, QStringLiteral("https:///feed.xml")}} << false;
        QTest::newRow("user") << QVariantMap{{feed, QStringLiteral("https://me@updates.example/feed.xml")}} << false;
        QTest::newRow("password") << QVariantMap{{feed, QStringLiteral("https://me:pw@updates.example/f")}} << false;
        QTest::newRow("query") << QVariantMap{{feed, QStringLiteral("https://updates.example/feed.xml?x=1")}} << false;
        QTest::newRow("fragment") << QVariantMap{{feed, QStringLiteral("https://updates.example/feed.xml#x")}} << false;
        // In Base64, 31, 32 and 33 bytes all take 44 characters and differ only in padding, so the
        // length has to be checked on the decoded bytes, not on the text.
        QTest::newRow("key of 31 bytes") << QVariantMap{{key, QString::fromLatin1(QByteArray(31, 'k').toBase64())}}
                                         << false;
        QTest::newRow("key of 33 bytes") << QVariantMap{{key, QString::fromLatin1(QByteArray(33, 'k').toBase64())}}
                                         << false;
        // Qt's default Base64 decoding skips characters outside the alphabet and would still give
        // 32 bytes here, so this row passes only if the decoding is strict.
        QTest::newRow("key with a line break")
            << QVariantMap{{key, key32.left(20) + QLatin1Char('\n') + key32.mid(20)}} << false;
    }
    void configuration() {
        QFETCH(QVariantMap, changes);
        QFETCH(bool, present);
        QCOMPARE(DirectUpdateConfiguration::fromInfo(configured(changes)).has_value(), present);
    }

    // With an empty map there is no status at first; the explanation appears once a start and a
    // check have been asked for, and the factory is never called.
    void unconfiguredBuildExplainsItself() {
        auto settings = make(QVariantMap());
        QVERIFY(!settings->canCheck());
        QVERIFY(!settings->status());
        settings->startIfNeeded();
        settings->check();
        QCOMPARE(settings->status(),
                 std::optional(QStringLiteral("Automatic updates are not available in this build yet.")));
        QCOMPARE(made, 0);
        QVERIFY(!settings->canCheck());
    }

    void appStoreEditionNeverStarts() {
        // The map says "direct", yet the channel passed as the first argument decides. The factory
        // is left empty, so there is no driver to build.
        UpdateSettings settings(DistributionChannel::appStore, configured(), {});
        settings.startIfNeeded();
        settings.check();
        QVERIFY(!settings.canCheck());
        QVERIFY(!settings.status());
    }

    void startsOnceAndFollowsTheDriver() {
        auto settings = make();
        // A configured updater offers the check even before its driver has been started.
        QVERIFY(settings->canCheck());
        settings->startIfNeeded();
        QCOMPARE(driver->starts, 1);
        // Setting the field goes round the setter, so stateDidChange() is what tells the settings
        // about the new value.
        driver->checks = true;
        driver->stateDidChange();
        QVERIFY(settings->automaticChecks());
        // Neither a second startIfNeeded() nor the check may start the driver again: starts stays
        // at 1 while checksRun goes to 1.
        settings->startIfNeeded();
        settings->check();
        QCOMPARE(driver->starts, 1);
        QCOMPARE(driver->checksRun, 1);
        QCOMPARE(made, 1);
    }

    void aFailedStartIsRetriedByTheNextCheck() {
        QStringList diagnostics;
        // Uses its own factory instead of make(), because the error has to be in place before the
        // settings first call start().
        auto failing = std::make_unique<UpdateSettings>(DistributionChannel::direct, configured(),
                                                        [this](const DirectUpdateConfiguration&) {
                                                            auto fake = std::make_unique<FakeDriver>();
                                                            fake->startError = UpdaterError{1, std::nullopt};
                                                            driver = fake.get();
                                                            return fake;
                                                        });
        // Set before the start so that the failure's code is caught.
        failing->recordDiagnostic = [&diagnostics](const QString& code) { diagnostics.append(code); };
        failing->startIfNeeded();
        QCOMPARE(failing->status(), std::optional(QStringLiteral("The updater could not start. Try again later.")));
        QVERIFY(failing->canCheck());
        QCOMPARE(diagnostics.size(), 1);
        // The next check has to start the driver again before it can run. A count of 2 on this
        // same fake shows that it was kept, since a newly built one would count 1.
        driver->startError.reset();
        failing->check();
        QCOMPARE(driver->starts, 2);
        QCOMPARE(driver->checksRun, 1);
        QVERIFY(!failing->status());
    }

    void aCheckThatCannotStartChangesNothing() {
        auto settings = make();
        settings->startIfNeeded();
        // The driver turns busy without calling stateDidChange(), so the settings still report
        // that a check is possible. The check must then be dropped quietly, with no signal.
        driver->canCheck = false;
        QSignalSpy spy(settings.get(), &UpdateSettings::canCheckChanged);
        settings->check();
        QCOMPARE(driver->checksRun, 0);
        QCOMPARE(spy.size(), 0);
        QVERIFY(settings->canCheck());
    }

    void optionsAreWrittenThroughOnlyWhenTheyDiffer() {
        auto settings = make();
        settings->startIfNeeded();
        // Taken after the start, so writes made while starting do not matter. The fake's automatic
        // checks begin as false: setting false adds nothing, setting true adds exactly one write.
        const int before = driver->writes;
        settings->setAutomaticChecks(false);
        QCOMPARE(driver->writes, before);
        settings->setAutomaticChecks(true);
        QCOMPARE(driver->writes, before + 1);
        QVERIFY(driver->checks);
    }
};

// The .moc include has to come after the class, because the code generated for a Q_OBJECT class in
// a .cpp file needs its full definition.
QUILLFEN_TEST(UpdateSettingsTest)
#include "UpdateSettingsTest.moc"
