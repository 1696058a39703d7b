#include "UI/Menus/ModalExemption.h"
#include "Support/TestRegistry.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <optional>

namespace {

// Stands in for the tray icon: counts the presses that reach it.
class PressCountingWindow : public QWindow {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class PressCountingWidget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

class ModalExemptionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without the exemption a modal window swallows the click on the icon, as it did with the clip
    // editor open; with it the icon still takes its clicks, also under a second modal window.
    void exemptWindowTakesClicksUnderModalWindows_data() {
        QTest::addColumn<bool>("widget");
        QTest::addColumn<bool>("exempt");
        QTest::addColumn<int>("presses");
        QTest::newRow("window, not exempt") << false << false << 0;
        QTest::newRow("window, exempt") << false << true << 2;
        QTest::newRow("widget, not exempt") << true << false << 0;
        QTest::newRow("widget, exempt") << true << true << 2;
    }
    void exemptWindowTakesClicksUnderModalWindows() {
        QFETCH(bool, widget);
        QFETCH(bool, exempt);
        QFETCH(int, presses);
        PressCountingWindow window;
        PressCountingWidget iconWidget;
        QObject* icon = widget ? static_cast<QObject*>(&iconWidget) : &window;
        std::optional<ModalExemption> exemption;
        if (exempt)
            exemption.emplace(icon);
        if (widget) {
            iconWidget.setGeometry(10, 10, 22, 22);
            iconWidget.show();
        } else {
            window.setGeometry(10, 10, 22, 22);
            window.show();
        }
        QWindow* iconWindow = widget ? iconWidget.windowHandle() : &window;
        QVERIFY(QTest::qWaitForWindowExposed(iconWindow));
        const auto count = [&] { return widget ? iconWidget.presses : window.presses; };

        QWindow editor;
        editor.setModality(Qt::ApplicationModal);
        editor.setGeometry(100, 100, 300, 200);
        editor.show();
        QTest::mouseClick(iconWindow, Qt::RightButton, {}, QPoint(5, 5));

        // An alert over the editor blocks the icon again; it stays exempt.
        QWindow alert;
        alert.setModality(Qt::ApplicationModal);
        alert.setGeometry(150, 150, 200, 100);
        alert.show();
        QTest::mouseClick(iconWindow, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(count(), presses);

        // Once the modal windows are gone every window takes clicks again.
        alert.hide();
        editor.hide();
        QTest::mouseClick(iconWindow, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(count(), presses + 1);
    }
};

QUILLFEN_TEST(ModalExemptionTest)
#include "ModalExemptionTest.moc"
