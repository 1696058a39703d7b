/*
 * Draws a QML page in a real window, once light and once dark, and judges the screenshots by
 * sampled pixels and colour counts instead of stored reference images. The pointer is first rested
 * on a button until its tooltip is due, and both shots are then taken of that same window, so each
 * should show the hover fill and the bubble. The appearance is set on the shared Theme, which is
 * why it is put back after each test function.
 */
#include "Support/TestRegistry.h"
#include "UI/Theme/QuillfenAppearance.h"
#include "UI/Theme/Theme.h"

#include <QCursor>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Offscreen runs have no OpenGL; Qt Quick must draw in software. Set before any window exists.
void useSoftwareQuick() {
    // Replaces any value from the environment and holds for the whole process.
    qputenv("QT_QUICK_BACKEND", "software");
}
// Runs during static initialisation, before main, so the variable is in place before Qt Quick
// chooses its backend.
Q_CONSTRUCTOR_FUNCTION(useSoftwareQuick)

const QString page = QStringLiteral(QUILLFEN_TEST_DATA "/ChromePage.qml");
// Copies here outlive the temporary directory, and a later run overwrites them.
const QString keptShots = QStringLiteral("/tmp/quillfen-shots");

// Samples every second pixel of every second row, about a quarter of the image, so the result is a
// lower bound on the real number of colours.
int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return int(colours.size());
}

// Share of pixels that differ at all, from 0 to 1. Both images must have the same size, and it
// must not be empty.
double differingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return double(differing) / (a.width() * a.height());
}

} // namespace

class ChromeScreenshotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each test function, failed and skipped ones included, so a forced
    // appearance does not leak into other tests.
    void cleanup() { Theme::shared().setAppearance(QuillfenAppearance::System); }

    void lightAndDarkChrome() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl::fromLocalFile(page));
        // Declared after the engine, so the window is destroyed before it.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(window);
        window->setPosition(40, 40);
        QCursor::setPos(window->mapToGlobal(QPoint(530, 280)));
        window->show();
        window->requestActivate();
        if (!QTest::qWaitForWindowActive(window)) {
            QSKIP("the platform cannot activate windows");
        }

        // Rest the pointer on the first button: hover fill now, tooltip after 0.4 s.
        auto* hovered = window->findChild<QQuickItem*>(QStringLiteral("hoveredButton"));
        QVERIFY(hovered);
        // mapToScene takes the button's point to window coordinates and mapToGlobal takes that to
        // the screen, which is what QCursor expects.
        QCursor::setPos(window->mapToGlobal(hovered->mapToScene(QPointF(16, 16)).toPoint()));
        QTRY_VERIFY(hovered->property("hovered").toBool());
        // Outlasts the 400 ms tooltip delay by 200 ms.
        QTest::qWait(600);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QDir().mkpath(keptShots);
        QList<QImage> shots;
        for (const QuillfenAppearance appearance : {QuillfenAppearance::Light, QuillfenAppearance::Dark}) {
            Theme::shared().setAppearance(appearance);
            // Lets the event loop run so that the new colours are drawn before the grab.
            QTest::qWait(100);
            QImage shot = window->grabWindow();
            QVERIFY(!shot.isNull());
            // This format has no alpha, so later comparisons see colour alone.
            shot = shot.convertToFormat(QImage::Format_RGB32);
            const QString name = QStringLiteral("chrome-%1.png").arg(QuillfenAppearances::rawValue(appearance));
            QVERIFY(shot.save(scratch.filePath(name)));
            QVERIFY(QImage(scratch.filePath(name)).size() == shot.size());
            // An extra copy for people to look at; failing to write it does not fail the test.
            shot.save(keptShots + QLatin1Char('/') + name);
            shots.append(shot);

            // Not blank: the background and plenty of drawn detail.
            QCOMPARE(shot.pixelColor(2, 2), Theme::shared().window());
            QVERIFY2(distinctColours(shot) > 40, qPrintable(QString::number(distinctColours(shot))));
        }
        qInfo("screenshots: %s (copies in %s)", qPrintable(scratch.path()), qPrintable(keptShots));

        // The two appearances differ across most of the page, background included.
        const double share = differingShare(shots.at(0), shots.at(1));
        QVERIFY2(share > 0.9, qPrintable(QString::number(share)));
        // The loop takes Light first, so shot 0 is the light one and shot 1 the dark one.
        QCOMPARE(shots.at(0).pixelColor(2, 2), Theme::windowNS.light);
        QCOMPARE(shots.at(1).pixelColor(2, 2), Theme::windowNS.dark);

        // The tooltip bubble sits above the hovered button: its card body is drawn there.
        const QPoint above = hovered->mapToScene(QPointF(16, -34 + 4)).toPoint();
        // The sampled point is 30 points above the button's top edge, 4 below a bubble top at -34.
        // Item points serve directly as image pixels, which holds at a scale factor of 1.
        QCOMPARE(shots.at(0).pixelColor(above), Theme::cardBodyNS.light);
        QCOMPARE(shots.at(1).pixelColor(above), Theme::cardBodyNS.dark);
        // The hovered button shows the hover surface.
        const QPoint inside = hovered->mapToScene(QPointF(4, 16)).toPoint();
        QCOMPARE(shots.at(0).pixelColor(inside), Theme::hoverSurfaceNS.light);
        QCOMPARE(shots.at(1).pixelColor(inside), Theme::hoverSurfaceNS.dark);
    }
};

QUILLFEN_TEST(ChromeScreenshotTest)
#include "ChromeScreenshotTest.moc"
