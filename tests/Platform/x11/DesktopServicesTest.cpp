/*
 * Builds the desktop service set once and checks the concrete class behind each interface pointer
 * it looks at. A dynamic_cast gives null for a missing service as well as for one of another
 * class, so both fail alike.
 */
#include "Platform/PlatformServices.h"
#include "Platform/X11/DesktopWorkspace.h"
#include "Platform/X11/X11GlobalHotKeys.h"
#include "Platform/X11/X11Pasteboard.h"
#include "Platform/X11/XTestAccessibilityTrust.h"
#include "Platform/X11/XTestKeyEventPoster.h"
#include "Support/TestRegistry.h"

#include <QTest>

// On a display the desktop set is made of the X services.
class DesktopServicesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void desktopSetUsesTheXServices() {
        const Platform::Services services = Platform::makeDesktopServices();
        QVERIFY(dynamic_cast<X11Pasteboard*>(services.pasteboard.get()));
        QVERIFY(dynamic_cast<XTestKeyEventPoster*>(services.keyEventPoster.get()));
        QVERIFY(dynamic_cast<XTestAccessibilityTrust*>(services.accessibilityTrust.get()));
        QVERIFY(dynamic_cast<X11GlobalHotKeys*>(services.globalHotKeys.get()));
        QVERIFY(dynamic_cast<DesktopWorkspace*>(services.workspace.get()));
        // The pointer can be followed here because the cast above failed the test, and returned,
        // if it was null.
        QVERIFY(services.accessibilityTrust->isTrusted(false));
    }
};

QUILLFEN_TEST(DesktopServicesTest)
#include "DesktopServicesTest.moc"
