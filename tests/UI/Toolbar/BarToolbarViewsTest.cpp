/*
 * Builds four toolbar views from inline QML in a window that is never shown, and checks that they
 * agree with the C++ objects handed to them. Each test makes its models and bridges first, passes
 * them to makeView as initial properties, then acts on the view from C++ and reads the result from
 * the store, the bridge or the focus object. Those objects are locals declared before the engine,
 * the window and the view, so the view is destroyed first and does not outlive what it points to.
 */
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Toolbar/BarFilterButton.h"
#include "UI/Toolbar/BarFilterGroups.h"
#include "UI/Toolbar/BarSearchFieldBridge.h"
#include "UI/Toolbar/BarToolbarButton.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Makes a view of the Quillfen module inside an unshown window.
std::unique_ptr<QQuickItem> makeView(QQmlEngine& engine, QQuickWindow& window, const QByteArray& source,
                                     const QVariantMap& properties) {
    // Lets "import Quillfen" resolve to a module held in the program's resources. The source text
    // has an empty base URL, so it cannot find anything by relative path.
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Quillfen\n" + source, QUrl());
    // Initial properties are set before creation completes, so bindings and required properties
    // see the C++ objects from the start. A QML error gives null, and so does a root that is not a
    // QQuickItem.
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
    if (!item)
        qWarning().noquote() << component.errorString();
    else
        item->setParentItem(window.contentItem());
    // The caller owns the item. Its parent item is only the visual parent and does not delete it,
    // so the item must be gone before the window and the engine.
    return item;
}

// Finds direct visual children only, in childItems() order. The tests index into the result, so
// reordering the children in QML, or wrapping them in another item, changes which button a test
// talks to.
template <typename T> QList<T*> childrenOf(QQuickItem* root) {
    QList<T*> found;
    for (QQuickItem* child : root->childItems()) {
        if (auto* typed = qobject_cast<T*>(child))
            found.append(typed);
    }
    return found;
}

} // namespace

class BarToolbarViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clipFilterGroup() {
        StoreHarness harness;
        BarFilterGroups groups(&harness.make());
        BarFilterBridge bridge;
        QQmlEngine engine;
        QQuickWindow window;
        const auto view = makeView(engine, window, "BarFilterControls { compact: true }",
                                   {{QStringLiteral("groups"), QVariant::fromValue(&groups)},
                                    {QStringLiteral("filterBridge"), QVariant::fromValue(&bridge)}});
        QVERIFY(view);
        QCOMPARE(view->implicitWidth(), 300.0);
        const auto buttons = childrenOf<BarFilterButton>(view.get());
        QCOMPARE(buttons.size(), 3);
        // The bridge must hand back the very same item, which proves that index 2 is the date
        // filter for the menu steps below.
        QCOMPARE(bridge.button(BarFilterField::date), buttons[2]);
        QCOMPARE(buttons[0]->title(), QStringLiteral("Type · All"));
        QCOMPARE(buttons[2]->options().size(), 4);
        // A choice from the date menu reaches the store and shows in the title.
        buttons[2]->selectMenuItem(QStringLiteral("today"));
        QCOMPARE(harness.store->searchFilter().date, ClipDateFilter::today);
        QCOMPARE(buttons[2]->title(), QStringLiteral("Time · Today"));
        QVERIFY(buttons[2]->isActive());
        QVERIFY(!buttons[0]->isActive());
    }

    void browserFilterGroup() {
        StoreHarness harness;
        BarFilterGroups groups(&harness.make());
        BarFilterBridge bridge;
        BarToolbarFocus focus;
        QQmlEngine engine;
        QQuickWindow window;
        const auto view = makeView(engine, window, "BarBrowserFilterControls {}",
                                   {{QStringLiteral("groups"), QVariant::fromValue(&groups)},
                                    {QStringLiteral("filterBridge"), QVariant::fromValue(&bridge)},
                                    {QStringLiteral("toolbarFocus"), QVariant::fromValue(&focus)}});
        QVERIFY(view);
        QCOMPARE(view->implicitWidth(), 300.0);
        // One pop-up filter, known to the bridge as the source filter.
        const auto filters = childrenOf<BarFilterButton>(view.get());
        QCOMPARE(filters.size(), 1);
        QCOMPARE(bridge.button(BarFilterField::source), filters[0]);
        // A field that has no button in this view yields null.
        QCOMPARE(bridge.button(BarFilterField::type), nullptr);
        QCOMPARE(filters[0]->title(), QStringLiteral("All Browsers"));
        // The test never registers this target; the view does so itself through the toolbarFocus
        // it was given.
        QVERIFY(focus.isRegistered(BarFocusTarget::browserRefresh));
        // A spy counts only signals emitted after it is made, so it has to come before the press.
        QSignalSpy refresh(&groups, &BarFilterGroups::refreshRequested);
        childrenOf<BarToolbarButton>(view.get()).first()->press();
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(focus.focusedTarget(), BarFocusTarget::browserRefresh);
    }

    // Sends key events straight to the region, so no window has to be shown or active. The handler
    // claims just one key, a Left that is not a repeat, which separates what the handler takes
    // from what the focus model takes.
    void focusRegionKeys() {
        BarToolbarFocus focus;
        QQmlEngine engine;
        QQuickWindow window;
        const auto view = makeView(engine, window,
                                   "BarFocusRegion { target: \"pinboards\"; keyHandler: (key, modifiers, repeat) => "
                                   "key === Qt.Key_Left && !repeat }",
                                   {{QStringLiteral("toolbarFocus"), QVariant::fromValue(&focus)}});
        QVERIFY(view);
        QVERIFY(focus.focus(BarFocusTarget::pinboards));
        QCOMPARE(focus.focusedTargetName(), QStringLiteral("pinboards"));
        // Left is the tabs' own; the model leaves it to them.
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &left);
        QVERIFY(left.isAccepted());
        // The last argument marks an auto-repeat, so the handler returns false. Key events start
        // out accepted, so finding this one not accepted shows that it was actively turned down.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(view.get(), &held);
        QVERIFY(!held.isAccepted());
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &letter);
        QVERIFY(!letter.isAccepted());
        // Esc goes to the model first.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &escape);
        QVERIFY(escape.isAccepted());
        // The handler returns false for Esc, so it was the focus model that took the key, and it
        // cleared the focused target in doing so.
        QCOMPARE(focus.focusedTarget(), std::nullopt);
    }

    void searchField() {
        BarSearchFieldBridge bridge;
        QQmlEngine engine;
        QQuickWindow window;
        const auto view = makeView(engine, window, "NativeBarSearchField { width: 200; text: \"notes\" }",
                                   {{QStringLiteral("bridge"), QVariant::fromValue(&bridge)}});
        QVERIFY(view);
        QVERIFY(bridge.field());
        QCOMPARE(bridge.field()->text(), QStringLiteral("notes"));
        QVERIFY(bridge.focusPreservingSelection());
        // "notes" has five letters, so {5, 0} is a cursor after the last letter with nothing
        // selected. Taking the focus must not select the whole text.
        QCOMPARE(bridge.field()->selectedRange(), (BarTextRange{5, 0}));
    }
};

QUILLFEN_TEST(BarToolbarViewsTest)
#include "BarToolbarViewsTest.moc"
