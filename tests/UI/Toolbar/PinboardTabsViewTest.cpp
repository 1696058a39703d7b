/*
 * Shows the tabs row in a real window and follows input all the way through. Keys sent to the
 * focus region and a click on a pill pass through the tabs model, and the chosen source is then
 * read from the store. The model and the focus object are handed to the view as initial
 * properties, and the view registers its own focus stops.
 */
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Toolbar/BarFocusRegion.h"
#include "UI/Toolbar/PinboardTabsModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

namespace {

// Makes Qt Quick draw without a graphics device. The variable must be set before the first Quick
// window picks its backend, so this runs while the program loads, ahead of main. It holds for the
// whole process, including other tests in the same program.
void useSoftwareQuick() {
    qputenv("QT_QUICK_BACKEND", "software");
}
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

} // namespace

class PinboardTabsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersAndTakesKeysAndClicks() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        // Gives the history something to show, which the selection check at the end depends on.
        store.setHistory(textClips(2, 800000000.0));
        // The colour cannot be parsed, so the row also has to load and paint with an unusable
        // value.
        const Pinboard work = store.addPinboard(QStringLiteral("Work"), QStringLiteral("not a colour"));
        PinboardTabsModel model(&store);
        BarToolbarFocus focus;

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(400, 40);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quillfen\nPinboardTabsView { width: 280 }", QUrl());
        // Logged first because the failed check below would print only its own expression and not
        // the QML error.
        if (!component.isReady())
            qWarning().noquote() << component.errorString();
        QVERIFY(component.isReady());
        std::unique_ptr<QQuickItem> tabs(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{"model", QVariant::fromValue(&model)}, {"toolbarFocus", QVariant::fromValue(&focus)}})));
        QVERIFY2(tabs, qPrintable(component.errorString()));
        tabs->setParentItem(window.contentItem());
        window.show();
        // A window that is not yet exposed may have nothing to grab.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(model.toolbarFocus(), &focus);
        QVERIFY(focus.isRegistered(BarFocusTarget::pinboards));
        QVERIFY(focus.isRegistered(BarFocusTarget::newPinboard));

        const QImage shot = window.grabWindow();
        QVERIFY(!shot.isNull());
        // A blank picture would hold a single colour. Sampling every second column is enough to
        // find the background, pills and text, and more than three colours means that something
        // was drawn.
        QSet<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); x += 2)
                colours.insert(shot.pixel(x, y));
        }
        QVERIFY(colours.size() > 3);

        // Keys reach the row through its focus region.
        QVERIFY(focus.focus(BarFocusTarget::pinboards));
        auto* region = tabs->findChild<BarFocusRegion*>(QStringLiteral("pinboardsRegion"));
        QVERIFY(region && region->hasActiveFocus());
        // Two presses move the highlight from History past Browser to Work, the third source.
        for (const int key : {Qt::Key_Right, Qt::Key_Right}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(region, &press);
            QVERIFY(press.isAccepted());
        }
        QCOMPARE(model.highlightedSourceName(), PinboardTabsModel::sourceName(BarSource::pinboard(work.id)));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(region, &enter);
        QCOMPARE(store.source(), BarSource::pinboard(work.id));
        QCOMPARE(focus.focusedTarget(), std::nullopt);
        // Choosing must release the real item focus as well as the target kept by the focus
        // object.
        QVERIFY(!region->hasActiveFocus());

        // A click on the History pill shows the history.
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, tabs->mapToScene(QPointF(20, 16)).toPoint());
        QCOMPARE(store.source(), BarSource::history());
        QVERIFY(!store.visibleItems().isEmpty());
        // Going back to the history also selects its first visible clip.
        QCOMPARE(store.selectedID(), std::optional<QUuid>(store.visibleItems().first().id));
    }
};

QUILLFEN_TEST(PinboardTabsViewTest)
#include "PinboardTabsViewTest.moc"
