/*
 * Looks up application icons by identifier and checks which icon comes back and how often the
 * workspace was asked for it. A scripted workspace holds the applications and counts path and icon
 * lookups, so a cached answer shows up as a count that stays put. Icons are compared by cache key,
 * which copies of a QIcon share, so a match means the very same icon and not one that looks alike.
 */
#include "Util/AppIconProvider.h"
#include "Platform/InfoDictionary.h"
#include "Platform/Offline/ScriptedWorkspace.h"
#include "Platform/PlatformServices.h"
#include "Support/TestRegistry.h"

#include <QPixmap>
#include <QTest>

namespace {

// Each call builds a new pixmap with its own cache key, even for the same colour. A test must
// therefore keep the icon it registers and compare with that one.
QIcon solidIcon(Qt::GlobalColor color) {
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

// The cache is process-wide and never emptied, so each test asks for identifiers of its own.
class AppIconProviderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingApplicationGetsGenericIconAndIsAskedOnce() {
        ScriptedWorkspace workspace;
        const QString id = QStringLiteral("test.missing");
        QCOMPARE(AppIconProvider::icon(id, workspace).cacheKey(), AppIconProvider::generic().cacheKey());
        QCOMPARE(AppIconProvider::icon(id, workspace).cacheKey(), AppIconProvider::generic().cacheKey());
        // One lookup for two requests: the miss was cached too. With no path found, the icon
        // itself is never asked for.
        QCOMPARE(workspace.pathLookups, 1);
        QCOMPARE(workspace.iconLookups, 0);
    }

    // Installed or moved later: the icon cached first stays until the program starts again.
    void installedApplicationIconIsCachedForGood() {
        ScriptedWorkspace workspace;
        const QIcon red = solidIcon(Qt::red);
        workspace.addApplication(QStringLiteral("test.installed"),
                                 {QStringLiteral("/apps/installed.desktop"), QStringLiteral("Installed"), red});
        QCOMPARE(AppIconProvider::icon(QStringLiteral("test.installed"), workspace).cacheKey(), red.cacheKey());

        // A second lookup would now find the blue icon at the new path, so getting red again with
        // both counts still at 1 proves the cache answered.
        workspace.applications.clear();
        workspace.addApplication(QStringLiteral("test.installed"), {QStringLiteral("/apps/moved.desktop"),
                                                                    QStringLiteral("Installed"), solidIcon(Qt::blue)});
        QCOMPARE(AppIconProvider::icon(QStringLiteral("test.installed"), workspace).cacheKey(), red.cacheKey());
        QCOMPARE(workspace.pathLookups, 1);
        QCOMPARE(workspace.iconLookups, 1);
    }

    void identifiersMatchExactly() {
        ScriptedWorkspace workspace;
        const QIcon green = solidIcon(Qt::green);
        workspace.addApplication(QStringLiteral("test.Case"), {QStringLiteral("/apps/case.desktop"), {}, green});
        QCOMPARE(AppIconProvider::icon(QStringLiteral("test.case"), workspace).cacheKey(),
                 AppIconProvider::generic().cacheKey());
        QCOMPARE(AppIconProvider::icon(QStringLiteral("test.Case"), workspace).cacheKey(), green.cacheKey());
        // Both spellings reached the workspace, so the miss cached for the lower-case one did not
        // answer for the other.
        QCOMPARE(workspace.pathLookups, 2);
    }

    void noIdentifierLeavesCacheAlone() {
        ScriptedWorkspace workspace;
        // Counted relative to the start, since entries from tests run earlier are still in the
        // cache.
        const qsizetype before = AppIconProvider::cachedCount();
        QCOMPARE(AppIconProvider::icon(std::nullopt, workspace).cacheKey(), AppIconProvider::generic().cacheKey());
        QCOMPARE(AppIconProvider::cachedCount(), before);
        QCOMPARE(workspace.pathLookups, 0);
    }

    void asksTheWorkspaceInUse() {
        Platform::Services offline = Platform::makeOfflineServices();
        auto workspace = std::make_shared<ScriptedWorkspace>();
        const QIcon yellow = solidIcon(Qt::yellow);
        workspace->addApplication(QStringLiteral("test.services"), {QStringLiteral("/apps/s.desktop"), {}, yellow});
        offline.workspace = workspace;
        // Has to come before the lookup below, which passes no workspace and so depends on the
        // services set here.
        Platform::setServices(offline);
        QCOMPARE(AppIconProvider::icon(QStringLiteral("test.services")).cacheKey(), yellow.cacheKey());
        QCOMPARE(workspace->pathLookups, 1);
        // Puts fresh offline services in place, so that later tests do not get this workspace.
        Platform::setServices(Platform::makeOfflineServices());
    }

    // Clips this program made (answers saved from Ask AI) show its own icon, installed or not.
    void ownClipsShowTheProgramsIcon() {
        const QString own = Platform::services().infoDictionary->value(QStringLiteral("CFBundleIdentifier")).toString();
        QVERIFY(!own.isEmpty());
        const QIcon icon = AppIconProvider::icon(own);
        QVERIFY(icon.cacheKey() != AppIconProvider::generic().cacheKey());
        // A key of its own does not prove there is a picture: an icon can have one and still yield
        // a null pixmap.
        QVERIFY(!icon.pixmap(32, 32).isNull());
    }
};

QUILLFEN_TEST(AppIconProviderTest)
#include "AppIconProviderTest.moc"
