/*
 * Loads the QML footer into a real window and checks that it follows its model, from drawn pixels
 * to item properties. One test walks a single footer through the regular, selection, narrow and
 * browser states by changing the store, toolbar focus, width and page count. The stages depend on
 * their order, as they build on the state left by earlier ones.
 */
#include "Store/StoreHarness.h"
#include "Support/TestRegistry.h"
#include "UI/Footer/BarFooterModel.h"
#include "UI/Footer/BarSelectionBarModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

void useSoftwareQuick() {
    qputenv("QT_QUICK_BACKEND", "software");
}
// Runs before main(), because the variable has to be set before Qt Quick chooses its rendering
// backend.
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        // Samples every second column, so a colour found just in odd columns is missed. A null
        // image has no rows and yields 0.
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    }
    return int(colours.size());
}

} // namespace

class BarFooterViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersEachVariant() {
        StoreHarness harness;
        ClipboardStore& store = harness.make();
        const QList<ClipItem> clips = textClips(4, 800000000.0);
        store.setHistory(clips);
        BarFooterModel model(&store, harness.settings.get());
        BarToolbarFocus focus;
        model.setToolbarFocus(&focus);

        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQuickWindow window;
        window.resize(1200, 42);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quillfen\nBarFooterView { width: 1200 }", QUrl());
        if (!component.isReady())
            qWarning().noquote() << component.errorString();
        QVERIFY(component.isReady());
        // The model is set during creation, so bindings find it at their first evaluation. This
        // pointer owns the item; setParentItem() below adds a visual parent, not an owner.
        std::unique_ptr<QQuickItem> footer(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}})));
        QVERIFY2(footer, qPrintable(component.errorString()));
        footer->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The test never calls setWidth() on the model, so 1200 shows that the view passes its own
        // width on.
        QCOMPARE(model.width(), 1200.0);

        // Missing and hidden items both give an empty string, so comparing with a real hint fails
        // for either.
        auto text = [&](const char* name) {
            auto* item = footer->findChild<QQuickItem*>(QLatin1String(name));
            return item && item->isVisible() ? item->property("text").toString() : QString();
        };
        QCOMPARE(text("keyboardHint"), QStringLiteral("↑ Toolbar · ← → Browse · ↓ Clips"));
        focus.setFocusedTarget(BarFocusTarget::pinboards);
        QCOMPARE(text("keyboardHint"), QStringLiteral("← → Focus · Return/Space Switch · ↓ Clips"));
        const QImage regular = window.grabWindow();
        QVERIFY(!regular.isNull());
        QVERIFY(distinctColours(regular) > 3);

        // Two selected clips turn the band into the selection bar, with its chips.
        QSet<QUuid> selected{clips[0].id, clips[2].id};
        store.replaceSelection(selected);
        // Polls with the event loop running, since the selection bar's items may not exist right
        // after the store changes.
        QTRY_VERIFY(footer->findChild<QQuickItem*>(QStringLiteral("selectionChips")));
        QCOMPARE(footer->findChildren<QQuickItem*>(QStringLiteral("askAI")).size(), 1);
        // The signal is not part of QQuickItem, the type known here, hence the string-based SIGNAL
        // form.
        QSignalSpy askAI(footer.get(), SIGNAL(askAISelectionRequested()));
        model.selection()->askAI();
        QCOMPARE(askAI.count(), 1);
        const QImage selection = window.grabWindow();
        QVERIFY(distinctColours(selection) > 3);
        QVERIFY(selection != regular);

        // Narrow: no chips, and the clear button shows its symbol.
        footer->setWidth(700);
        QCOMPARE(model.width(), 700.0);
        auto* chips = footer->findChild<QQuickItem*>(QStringLiteral("selectionChips"));
        // The chips item stays in the tree, so visibility is what counts; 700 is below the 900 at
        // which the model shows chips.
        QVERIFY(chips && !chips->isVisible());
        auto* clear = footer->findChild<QQuickItem*>(QStringLiteral("clearSelection"));
        QVERIFY(clear);
        QCOMPARE(clear->property("symbol").toString(), QStringLiteral("xmark"));
        QCOMPARE(clear->property("title").toString(), QString());

        store.setSource(BarSource::browser());
        QTRY_VERIFY(footer->findChild<QQuickItem*>(QStringLiteral("clickToPaste")));
        auto* copyLinks = footer->findChild<QQuickItem*>(QStringLiteral("copyLinks"));
        QVERIFY(copyLinks && !copyLinks->isVisible());
        model.setBrowserPageCount(2);
        QVERIFY(copyLinks->isVisible());
        // Two pages reveal the button, but with no page selected it stays disabled.
        QVERIFY(!copyLinks->isEnabled());
    }
};

QUILLFEN_TEST(BarFooterViewTest)
#include "BarFooterViewTest.moc"
