/*
 * Tests the colour scheme source against a fake desktop portal on the session bus. PortalOnBus
 * puts a fake object under the portal's service name and path on a second connection, so requests
 * and change signals travel as D-Bus messages. Answers arrive asynchronously: the source reports
 * no preference until the reply comes in, which is why the tests poll. ReadOne is tried first, and
 * Read serves portals that lack it.
 */
#include "Platform/X11/PortalColorSchemeSource.h"
#include "Support/TestRegistry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

namespace {

// The settings interface of the desktop portal, answering from a value the test sets.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Sent as an unsigned number: 1 is dark, 2 is light and 0 is no preference. Set it before
    // creating the source, which asks on construction.
    uint scheme = 0;
    // Counts calls, so a test can tell which of the two methods the source used.
    int reads = 0;

public Q_SLOTS:
    // Read wraps the value in one more variant than ReadOne.
    QDBusVariant Read(const QString& group, const QString& key) {
        ++reads;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(value(group, key))));
    }

Q_SIGNALS:
    // ExportAllSignals relays this to the bus, so emitting it on the object is how a test
    // announces a change.
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    // Not a slot, so ExportAllSlots does not offer it on the bus. Other groups and keys give an
    // invalid variant.
    QVariant value(const QString& group, const QString& key) const {
        if (group == QLatin1StringView("org.freedesktop.appearance") && key == QLatin1StringView("color-scheme")) {
            return QVariant::fromValue(scheme);
        }
        return {};
    }
};

// A newer portal that also has ReadOne.
class FakePortalSettingsV2 : public FakePortalSettings {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public Q_SLOTS:
    // Wraps the value once. The class repeats the interface name because Qt D-Bus takes it class
    // by class; without that, ReadOne would appear under a name made from the class.
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        ++readOnes;
        return QDBusVariant(value(group, key));
    }

public:
    int readOnes = 0;
};

// Serves a fake portal on a connection of its own to the test's private session bus.
struct PortalOnBus {
    // Qt keeps connections by name, so each fake passes a name of its own to get a separate
    // connection. The settings object is not owned and must outlive this struct.
    QDBusConnection connection;
    explicit PortalOnBus(FakePortalSettings* settings, const QString& name)
        : connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
        // The object is registered before the service name, so whoever sees the name appear can
        // already reach it.
        connection.registerObject(QString(PortalColorSchemeSource::path), settings,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        connection.registerService(QString(PortalColorSchemeSource::service));
    }
    // Gives the service name up again, so the next test can claim it or find no portal at all.
    ~PortalOnBus() {
        connection.unregisterService(QString(PortalColorSchemeSource::service));
        connection.unregisterObject(QString(PortalColorSchemeSource::path));
        QDBusConnection::disconnectFromBus(connection.name());
    }
};

} // namespace

class PortalColorSchemeSourceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromPortalValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<ColorScheme>("expected");
        const auto wrapped = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        QTest::newRow("1 is dark") << QVariant(1u) << ColorScheme::dark;
        QTest::newRow("2 is light") << QVariant(2u) << ColorScheme::light;
        QTest::newRow("0 is no preference") << QVariant(0u) << ColorScheme::noPreference;
        // Numbers beyond the known ones count as no preference, not as an error.
        QTest::newRow("unknown number") << QVariant(7u) << ColorScheme::noPreference;
        QTest::newRow("wrapped once") << wrapped(1u) << ColorScheme::dark;
        // Both depths must work, as Read and ReadOne wrap the value differently.
        QTest::newRow("wrapped twice") << wrapped(wrapped(2u)) << ColorScheme::light;
        // A string is not parsed as a number, even when it reads "1".
        QTest::newRow("text") << QVariant(QStringLiteral("1")) << ColorScheme::noPreference;
        QTest::newRow("nothing") << QVariant() << ColorScheme::noPreference;
    }

    void fromPortalValue() {
        QFETCH(QVariant, value);
        QFETCH(ColorScheme, expected);
        QCOMPARE(PortalColorSchemeSource::fromPortalValue(value), expected);
    }

    void readsAndFollowsThePortal() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QSKIP("no session bus");
        }
        FakePortalSettingsV2 settings;
        settings.scheme = 1;
        PortalOnBus portal(&settings, QStringLiteral("fake-portal-v2"));

        PortalColorSchemeSource source;
        QCOMPARE(source.colorScheme(), ColorScheme::noPreference); // asked, not waited for
        QTRY_COMPARE(source.colorScheme(), ColorScheme::dark);
        // One ReadOne call was enough, and the older Read was not tried after it succeeded.
        QCOMPARE(settings.readOnes, 1);
        QCOMPARE(settings.reads, 0);

        // Created after the first answer has arrived, so the change to dark is not counted.
        QSignalSpy changed(&source, &ColorSchemeSource::colorSchemeChanged);
        // Other settings are not ours.
        Q_EMIT settings.SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                                       QDBusVariant(QVariant::fromValue(2u)));
        Q_EMIT settings.SettingChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                                       QDBusVariant(QVariant::fromValue(2u)));
        QTRY_COMPARE(source.colorScheme(), ColorScheme::light);
        QCOMPARE(changed.count(), 1);
    }

    void fallsBackToReadOnOlderPortals() {
        if (!QDBusConnection::sessionBus().isConnected()) {
            QSKIP("no session bus");
        }
        FakePortalSettings settings;
        settings.scheme = 2;
        PortalOnBus portal(&settings, QStringLiteral("fake-portal-v1"));
        PortalColorSchemeSource source;
        // This fake has no ReadOne, so that call fails and Read is asked next.
        QTRY_COMPARE(settings.reads, 1);
        QTRY_COMPARE(source.colorScheme(), ColorScheme::light);
    }

    void withoutPortalThereIsNoPreference() {
        PortalColorSchemeSource source;
        QSignalSpy changed(&source, &ColorSchemeSource::colorSchemeChanged);
        // Nobody owns the service name here, so the request fails. The wait gives that failure
        // time to arrive, and it must not count as a change.
        QTest::qWait(200);
        QCOMPARE(source.colorScheme(), ColorScheme::noPreference);
        QCOMPARE(changed.count(), 0);
    }
};

QUILLFEN_TEST(PortalColorSchemeSourceTest)
#include "PortalColorSchemeSourceTest.moc"
