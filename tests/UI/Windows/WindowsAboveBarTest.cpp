#include "UI/Windows/WindowsAboveBar.h"
#include "Support/TestRegistry.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

// What the window manager was told: a window and the window it is transient for (null: none).
struct Link {
    QWindow* window = nullptr;
    QWindow* parent = nullptr;
    bool operator==(const Link&) const = default;
};

} // namespace

// Every top-level window the program shows while the bar is up is linked to the bar for the window
// manager, once the toolkit has mapped it; menus, tooltips, windows that belong to another and windows
// shown while the bar is down are left alone, and the links go when the bar hides.
class WindowsAboveBarTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QWindow> bar;
    std::unique_ptr<WindowsAboveBar> above;
    QList<Link> links;

    static bool settled() {
        // The link is told once the window is mapped: after the show returned, on the next turn.
        QCoreApplication::processEvents();
        return true;
    }

private Q_SLOTS:
    void init() {
        links.clear();
        bar = std::make_unique<QWindow>();
        bar->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        bar->resize(800, 360);
        above = std::make_unique<WindowsAboveBar>([this] { return bar.get(); },
                                                  [this](QWindow* window, QWindow* parent) {
                                                      links.append(Link{window, parent});
                                                  });
    }

    void cleanup() {
        above.reset();
        bar.reset();
    }

    void windowsShownOverTheBar_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("barUp");
        // The window belongs to another window of the program already (a sheet), or is a child window.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<bool>("linked");
        QTest::newRow("window (editor, settings, preview)") << int(Qt::Window) << true << "" << true;
        QTest::newRow("dialog") << int(Qt::Dialog) << true << "" << true;
        QTest::newRow("tool window (Browser Links, queue)")
            << int(Qt::Tool | Qt::WindowStaysOnTopHint) << true << "" << true;
        QTest::newRow("menu") << int(Qt::Popup) << true << "" << false;
        QTest::newRow("tooltip, copy toast") << int(Qt::ToolTip) << true << "" << false;
        QTest::newRow("tray icon, embedded past the window manager")
            << int(Qt::Window | Qt::BypassWindowManagerHint) << true << "" << false;
        QTest::newRow("sheet of another window") << int(Qt::Dialog) << true << "transient" << false;
        QTest::newRow("child window") << int(Qt::Widget) << true << "child" << false;
        QTest::newRow("window, bar down") << int(Qt::Window) << false << "" << false;
        QTest::newRow("dialog, bar down") << int(Qt::Dialog) << false << "" << false;
    }
    void windowsShownOverTheBar() {
        QFETCH(int, flags);
        QFETCH(bool, barUp);
        QFETCH(QString, owner);
        QFETCH(bool, linked);
        QWindow other;
        other.resize(200, 200);
        other.show();
        if (barUp) {
            bar->show();
        }
        QWindow window(owner == QLatin1String("child") ? &other : nullptr);
        window.setFlags(Qt::WindowFlags(flags));
        window.resize(240, 120);
        if (owner == QLatin1String("transient")) {
            window.setTransientParent(&other);
        }
        window.show();
        QVERIFY(settled());
        const QList<Link> expected = linked ? QList<Link>{{&window, bar.get()}} : QList<Link>{};
        QCOMPARE(links, expected);
        // The bar itself, shown and hidden, is never linked to anything.
        QVERIFY(std::none_of(links.cbegin(), links.cend(), [this](const Link& l) { return l.window == bar.get(); }));
    }

    // The program's own dialogs, Qt Widgets ones included, go through the same place.
    void widgetDialogsAreLinked() {
        bar->show();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillfen"), QStringLiteral("Clear History?"));
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        QFileDialog chooser;
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.show();
        QVERIFY(settled());
        QVERIFY(box.windowHandle() && chooser.windowHandle());
        // The chooser is not modal: it belongs to the bar, not to the question, which may close first.
        const QList<Link> expected{{box.windowHandle(), bar.get()}, {chooser.windowHandle(), bar.get()}};
        QCOMPARE(links, expected);
    }

    // A question asked from a modal window over the bar (the editor's quit question) stays above that
    // window; a window that is not modal could outlive it and goes with the bar.
    void aQuestionFromAModalWindowStaysAboveIt() {
        bar->show();
        QWindow editor;
        editor.setModality(Qt::ApplicationModal);
        editor.show();
        QWindow question;
        question.setFlags(Qt::Dialog);
        question.setModality(Qt::ApplicationModal);
        question.show();
        QWindow notice;
        notice.setFlags(Qt::Dialog);
        notice.show();
        QVERIFY(settled());
        const QList<Link> expected{{&editor, bar.get()}, {&question, &editor}, {&notice, bar.get()}};
        QCOMPARE(links, expected);
        QCOMPARE(above->heldUnder(&question), &editor);
    }

    // The bar hiding drops every link of a window still on the screen, so it does not come up with the
    // bar next time; a window hidden meanwhile is linked afresh when shown again.
    void theBarHidingDropsTheLinks() {
        bar->show();
        QWindow stays;
        stays.show();
        QWindow closed;
        closed.setFlags(Qt::Dialog);
        closed.show();
        QVERIFY(settled());
        closed.hide();
        links.clear();
        bar->hide();
        QCOMPARE(links, QList<Link>({{&stays, nullptr}}));
        QCOMPARE(above->heldUnder(&stays), nullptr);

        // Shown again with the bar down: left as the toolkit shows it.
        links.clear();
        closed.show();
        QVERIFY(settled());
        QVERIFY(links.isEmpty());
        // And the bar's next showing links only what is shown while it is up.
        bar->show();
        QVERIFY(settled());
        QVERIFY(links.isEmpty());
    }

    // A window shown before the bar opened lies under it; presented again while the bar is up, it is
    // linked at once (it is mapped already), and only once.
    void aWindowBroughtBackOverTheBarIsLinkedAtOnce() {
        QWindow settings;
        settings.show();
        above->bringAbove(&settings);
        QVERIFY(links.isEmpty());
        bar->show();
        above->bringAbove(&settings);
        QCOMPARE(links, QList<Link>({{&settings, bar.get()}}));
        above->bringAbove(&settings);
        QCOMPARE(links.size(), 1);
        // A window that is not on the screen is shown through the toolkit, not brought back.
        QWindow hidden;
        above->bringAbove(&hidden);
        QCOMPARE(links.size(), 1);
    }

    // A window closed before the toolkit's turn came to map it is not linked afterwards.
    void aWindowGoneBeforeItsTurnIsLeftAlone() {
        bar->show();
        auto window = std::make_unique<QWindow>();
        window->show();
        window.reset();
        QVERIFY(settled());
        QVERIFY(links.isEmpty());
    }
};

QUILLFEN_TEST(WindowsAboveBarTest)
#include "WindowsAboveBarTest.moc"
