/*
 * Opens the real bar through the shared application controller and chooses sources with mouse
 * clicks and keys, reading the shared store's source after each choice. Because the controller and
 * the store are not the test's own, init records which pinboards exist and cleanup hides the bar
 * and deletes those added since. Pills are looked up in the item tree by class name and title, and
 * click brings an item into reach before it sends the mouse event.
 */
#include "App/AppController.h"
#include "Store/ClipboardStore.h"
#include "Support/QuickItems.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarWindowController.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

// Matches the start of the class name because the QML engine adds a suffix to the names of QML
// types, as in PinboardTabPill_QMLTYPE_12. The title must match in full.
QQuickItem* pill(QQuickItem* root, const QString& title) {
    return findItemWhere(root, [&](const QQuickItem* item) {
        return QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("PinboardTabPill")) &&
               item->property("title").toString() == title;
    });
}

} // namespace

// The pinboard tabs inside the real bar view, choosing through the application controller as the
// running program does (a tabs model with a store of its own takes another path).
class BarViewPinboardTabsTest : public QObject {
    Q_OBJECT
private:
    // Ids of the pinboards present before the current test. Cleanup spares these, and the test
    // counts new pinboards against them.
    QSet<QUuid> existing;

    // Scrolls the row as a user would when the item lies beyond the tabs' slot, then clicks it.
    static void click(QQuickWindow* window, QQuickItem* item) {
        // A null item, such as a pill that was not found, fails here before anything below uses
        // it.
        QVERIFY(item);
        QQuickItem* flick = item->parentItem();
        // Climbs to the nearest Flickable around the item. Without one the pointer ends up null
        // and the item is clicked where it stands.
        while (flick && !QLatin1String(flick->metaObject()->className()).startsWith(QLatin1String("QQuickFlickable")))
            flick = flick->parentItem();
        if (flick) {
            const auto* content = flick->property("contentItem").value<QQuickItem*>();
            // The max keeps the limit from going negative when the content fits, as clamp needs
            // its upper bound to be no lower than 0. With content 500 wide in a 280 wide view the
            // limit is 220: an item at x 300 asks for 296 and gets 220, and one at x 2 asks for -2
            // and gets 0.
            const qreal limit = std::max(0.0, flick->property("contentWidth").toReal() - flick->width());
            flick->setProperty("contentX", std::clamp(item->mapToItem(content, QPointF()).x() - 4, 0.0, limit));
        }
        // Worked out after the scroll, because changing contentX moves the item within the scene.
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    }

private Q_SLOTS:
    void init() {
        existing.clear();
        for (const Pinboard& pinboard : ClipboardStore::shared().pinboards())
            existing.insert(pinboard.id);
    }

    void cleanup() {
        // A failed check leaves the test function early, so the bar may still be up here.
        if (AppController::shared().isBarUp())
            AppController::shared().hideBar();
        ClipboardStore& store = ClipboardStore::shared();
        for (const Pinboard& pinboard : store.pinboards()) {
            if (!existing.contains(pinboard.id))
                store.deletePinboard(pinboard.id);
        }
    }

    void everyWayOfChoosingASource() {
        AppController& app = AppController::shared();
        ClipboardStore& store = ClipboardStore::shared();
        const Pinboard work = store.addPinboard(QStringLiteral("Tabs test board"), QStringLiteral("#FF9500"));
        app.showBar();
        BarWindowController* bar = app.barController();
        QVERIFY(bar && bar->barView());
        QQuickWindow* window = bar->window();
        // Runs the event loop until the bar reports that it is shown, so that the clicks below do
        // not meet it partway through opening.
        QVERIFY(QTest::qWaitFor([&] { return bar->phase() == BarPhase::shown(); }));
        QQuickItem* view = bar->barView();
        QCOMPARE(store.source(), BarSource::history());

        // A slot narrower than the row scrolls the pills but never cuts New Pinboard.
        const QQuickItem* slot = findItem(view, QStringLiteral("pinboardTabsSlot"));
        const QQuickItem* add = findItem(view, QStringLiteral("newPinboardButton"));
        QVERIFY(slot && add);
        const QQuickItem* row = findItemWhere(view, [](const QQuickItem* item) {
            return QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("PinboardTabsView"));
        });
        // The row has to be wider than its slot, or the check on the New Pinboard button would
        // pass without the slot ever being too narrow.
        QVERIFY(row && row->implicitWidth() > slot->width());
        // Both rectangles are mapped to the scene, since the slot and the button have different
        // coordinate systems.
        const QRectF slotRect = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
        QVERIFY(slotRect.contains(add->mapRectToScene(QRectF(0, 0, add->width(), add->height()))));

        click(window, pill(view, QStringLiteral("Browser")));
        QCOMPARE(store.source(), BarSource::browser());
        click(window, pill(view, work.name));
        QCOMPARE(store.source(), BarSource::pinboard(work.id));
        click(window, pill(view, QStringLiteral("History")));
        QCOMPARE(store.source(), BarSource::history());

        click(window, findItem(view, QStringLiteral("newPinboardButton")));
        // Two more than init recorded: the test board and the one the click just made. With 3
        // pinboards at the start this is 5.
        QCOMPARE(store.pinboards().size(), existing.size() + 2);
        QCOMPARE(store.source(), BarSource::pinboard(store.pinboards().last().id));

        // Return on the focused row chooses the highlighted pill: from the new pinboard, one left.
        QVERIFY(bar->toolbarFocus().focus(BarFocusTarget::pinboards));
        QTest::keyClick(window, Qt::Key_Left);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(store.source(), BarSource::pinboard(work.id));
        // Choosing with the keyboard gives up the toolbar focus but leaves the bar open.
        QCOMPARE(bar->toolbarFocus().focusedTarget(), std::nullopt);
        QVERIFY(app.isBarUp());
    }
};

QUILLFEN_TEST(BarViewPinboardTabsTest)
#include "BarViewPinboardTabsTest.moc"
