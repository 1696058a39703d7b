#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Share of the band's pixels that differ clearly from its most common colour (the panel's tint):
// card borders, headers, text and swatches cover about a fifth of a full strip, an empty state's
// symbol and sentence about one percent.
double coveredShare(const QImage& band) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            ++counts[band.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            background = it.key();
        }
    }
    int differing = 0;
    for (int y = 0; y < band.height(); ++y) {
        for (int x = 0; x < band.width(); ++x) {
            const QRgb pixel = band.pixel(x, y);
            const int distance = qAbs(qRed(pixel) - qRed(background)) + qAbs(qGreen(pixel) - qGreen(background)) +
                                 qAbs(qBlue(pixel) - qBlue(background));
            differing += distance > 24 ? 1 : 0;
        }
    }
    return double(differing) / double(band.width() * band.height());
}

} // namespace

// The real application on an X display: the Paste Bar shortcut opens the bar along the bottom of
// the screen with the history's cards, and closes it again.
class PasteBarX11Test : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home;

    static QString screenshotFolder() {
        const QString configured = qEnvironmentVariable("QUILLFEN_SCREENSHOT_DIR");
        const QString folder =
            configured.isEmpty() ? QDir::current().filePath(QStringLiteral("screenshots")) : configured;
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void shortcutOpensAndClosesTheBar_data() {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void shortcutOpensAndClosesTheBar() {
        QFETCH(QString, appearance);
        QProcess app;
        QVERIFY(startApp(app, home, {QStringLiteral("--demo"), QStringLiteral("--appearance"), appearance}));
        // The demonstration opens the bar on its own; the shortcut closes it.
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }), "the demonstration did not open the bar");
        QTest::qWait(1500);
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }), "the bar did not close");

        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }), "the bar did not open");
        // Let the slide finish and the cards draw.
        QTest::qWait(1200);
        const QString window = visibleBar();
        const QRect frame = windowGeometry(window);

        // Centred on the screen, 28 px in from each side at most 1224 wide, 12 px above the bottom.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const int width = qMin(qMax(screen.width() - 56, 0), 1224);
        const int height = qMin(352, screen.height() - 24);
        const QRect expected(screen.center().x() + 1 - width / 2, screen.bottom() + 1 - 12 - height, width, height);
        QVERIFY2(qAbs(frame.x() - expected.x()) <= 1 && frame.y() == expected.y() && frame.size() == expected.size(),
                 qPrintable(QStringLiteral("bar at %1,%2 %3x%4, expected %5,%6 %7x%8")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));

        // A loaded machine may take a while to draw the first frame: look again until the strip shows.
        QImage shot;
        double covered = 0;
        waitFor([&] {
            shot = QGuiApplication::primaryScreen()
                       ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                       .toImage();
            // The strip: below the 61 px top bar, above the footer.
            covered = coveredShare(shot.copy(20, 61 + 16, shot.width() - 40, 180));
            return covered > 0.1;
        });
        QVERIFY(shot.save(QDir(screenshotFolder()).filePath(QStringLiteral("paste-bar-%1.png").arg(appearance))));
        QVERIFY2(covered > 0.1, qPrintable(QStringLiteral("strip covered %1").arg(covered)));

        QVERIFY(pressKeys(QStringLiteral("super+shift+v")));
        QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }), "the bar did not close");

        app.terminate();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        QCOMPARE(app.exitCode(), 0);
    }
};

QUILLFEN_TEST(PasteBarX11Test)
#include "PasteBarX11Test.moc"
