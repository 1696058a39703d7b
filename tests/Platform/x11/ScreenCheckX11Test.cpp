#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <memory>

namespace {

// A window of two colours, so there is something to compare; placed where it is told, past the
// window manager.
class PatternWindow : public QRasterWindow {
public:
    PatternWindow(const QColor& one, const QColor& two) : one(one), two(two) {
        setFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), one);
        painter.fillRect(QRect(0, 0, width() / 2, height()), two);
    }

private:
    const QColor one;
    const QColor two;
};

} // namespace

// The screen check the real-window suites rely on must see a window that does not reach the screen,
// not only pass the ones that do.
class ScreenCheckX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seesWhatTheScreenShows_data() {
        QTest::addColumn<QString>("placement");
        QTest::addColumn<bool>("shows");
        QTest::newRow("on screen") << QStringLiteral("shown") << true;
        QTest::newRow("covered by another window") << QStringLiteral("covered") << false;
        QTest::newRow("half past the screen's edge") << QStringLiteral("outside") << false;
    }

    void seesWhatTheScreenShows() {
        QFETCH(QString, placement);
        QFETCH(bool, shows);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        PatternWindow window(Qt::darkGreen, Qt::yellow);
        const QPoint at = placement == QLatin1String("outside") ? QPoint(screen.right() - 100, 200) : QPoint(200, 200);
        window.setGeometry(QRect(at, QSize(300, 200)));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<PatternWindow> cover;
        if (placement == QLatin1String("covered")) {
            cover = std::make_unique<PatternWindow>(Qt::blue, Qt::white);
            cover->setGeometry(QRect(at, QSize(300, 200)));
            cover->show();
            QVERIFY(QTest::qWaitForWindowExposed(cover.get()));
        }
        if (shows) {
            const ScreenComparison seen = waitUntilScreenShows(quint32(window.winId()));
            QVERIFY2(seen.shows(), qPrintable(seen.describe()));
            return;
        }
        // The other way round, the check is given every chance to pass before it is believed.
        const bool passed = waitFor([&] { return compareScreenWithWindow(quint32(window.winId())).shows(); }, 2000);
        QVERIFY2(!passed, qPrintable(compareScreenWithWindow(quint32(window.winId())).describe()));
        if (placement == QLatin1String("outside")) {
            QVERIFY(!compareScreenWithWindow(quint32(window.winId())).inside());
        }
    }
};

QUILLFEN_TEST(ScreenCheckX11Test)
#include "ScreenCheckX11Test.moc"
