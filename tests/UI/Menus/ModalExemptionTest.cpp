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
    // editor open; with it the icon still takes its clicks, also under a second modal window and
    // once that one has gone while the editor stays (a question cancelled over the editor), and
    // also when the icon is made while the editor is up (a tray that starts later).
    void exemptWindowTakesClicksUnderModalWindows_data() {
        QTest::addColumn<bool>("widget");
        QTest::addColumn<bool>("exempt");
        QTest::addColumn<bool>("iconLate");
        QTest::addColumn<bool>("alertDeleted");
        // The presses that reach the icon: under the editor, under the alert over it, under the editor
        // again once the alert has gone, and with no modal window left.
        QTest::addColumn<QList<int>>("presses");
        const QList<int> blocked{0, 0, 0, 1};
        const QList<int> reached{1, 2, 3, 4};
        QTest::newRow("window, not exempt") << false << false << false << false << blocked;
        QTest::newRow("window, exempt") << false << true << false << false << reached;
        QTest::newRow("widget, not exempt") << true << false << false << false << blocked;
        QTest::newRow("widget, exempt") << true << true << false << false << reached;
        QTest::newRow("widget, exempt, alert deleted") << true << true << false << true << reached;
        QTest::newRow("widget made under the editor, exempt") << true << true << true << false << reached;
        QTest::newRow("window made under the editor, exempt") << false << true << true << false << reached;
    }
    void exemptWindowTakesClicksUnderModalWindows() {
        QFETCH(bool, widget);
        QFETCH(bool, exempt);
        QFETCH(bool, iconLate);
        QFETCH(bool, alertDeleted);
        QFETCH(QList<int>, presses);
        PressCountingWindow window;
        PressCountingWidget iconWidget;
        QObject* icon = widget ? static_cast<QObject*>(&iconWidget) : &window;
        std::optional<ModalExemption> exemption;
        if (exempt)
            exemption.emplace([icon](const QObject* object) { return object == icon; });
        const auto showIcon = [&] {
            if (widget) {
                iconWidget.setGeometry(10, 10, 22, 22);
                iconWidget.show();
            } else {
                window.setGeometry(10, 10, 22, 22);
                window.show();
            }
            return widget ? iconWidget.windowHandle() : &window;
        };
        QWindow* iconWindow = iconLate ? nullptr : showIcon();
        QList<int> counted;
        const auto click = [&] {
            QTest::mouseClick(iconWindow, Qt::RightButton, {}, QPoint(5, 5));
            counted << (widget ? iconWidget.presses : window.presses);
        };

        QWindow editor;
        editor.setModality(Qt::ApplicationModal);
        editor.setGeometry(100, 100, 300, 200);
        editor.show();
        if (iconLate)
            iconWindow = showIcon();
        QVERIFY(QTest::qWaitForWindowExposed(iconWindow));
        click();

        auto alert = std::make_unique<QWindow>();
        alert->setModality(Qt::ApplicationModal);
        alert->setGeometry(150, 150, 200, 100);
        alert->show();
        click();

        if (alertDeleted)
            alert.reset();
        else
            alert->hide();
        click();

        editor.hide();
        click();
        QCOMPARE(counted, presses);
        QCOMPARE(iconWindow->transientParent(), nullptr);
    }
};

QUILLFEN_TEST(ModalExemptionTest)
#include "ModalExemptionTest.moc"
