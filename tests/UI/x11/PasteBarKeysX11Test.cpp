#include "../../Platform/x11/X11TestSupport.h"
#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUuid>

namespace {

constexpr const char* barTitle = "Quillfen Paste Bar";
// The strip's cards: below the 61 px top bar and the strip's 16 px inset, 232 px wide, 12 apart,
// the first 20 px in from the bar's edge.
constexpr int cardPitch = 232 + 12;
constexpr int firstCardCentreX = 20 + 232 / 2;
constexpr int cardCentreY = 61 + 16 + 208 / 2;

QString firstLine(const QByteArray& out) {
    return QString::fromLatin1(out).trimmed().section(QLatin1Char('\n'), 0, 0);
}

QString visibleBar() {
    return firstLine(runTool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), QString::fromLatin1(barTitle)}));
}

QString activeWindow() {
    return firstLine(runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}));
}

QPoint barOrigin(const QString& window) {
    const QString out = QString::fromLatin1(
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}));
    QPoint origin;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("X="))) {
            origin.setX(line.mid(2).toInt());
        } else if (line.startsWith(QLatin1String("Y="))) {
            origin.setY(line.mid(2).toInt());
        }
    }
    return origin;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (condition()) {
            return true;
        }
        QTest::qWait(50);
    }
    return condition();
}

QJsonObject clipJson(int n, const QString& type, const QString& text, const QByteArray& rtf = {}) {
    QJsonObject clip{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("fileURLs"), QJsonArray()},
                     {QStringLiteral("sourceAppName"), QStringLiteral("Editor")},
                     // Newest first: the first clip is the most recent.
                     {QStringLiteral("createdAt"), 800000000.0 - n * 60}};
    if (!rtf.isEmpty()) {
        clip.insert(QStringLiteral("rtfData"), QString::fromLatin1(rtf.toBase64()));
    }
    return clip;
}

// The other application: a text field that notes which forms each paste offered it.
class PasteTarget : public QTextEdit {
public:
    QStringList offered;

protected:
    void insertFromMimeData(const QMimeData* source) override {
        offered = source->formats();
        QTextEdit::insertFromMimeData(source);
    }
};

} // namespace

// The real application on an X display: the Paste Bar's keys and clicks paste into the window the
// user was working in.
class PasteBarKeysX11Test : public QObject {
    Q_OBJECT
private:
    static QProcessEnvironment environment(const QTemporaryDir& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // A rich-text clip first, then three plain ones.
    static bool writeHistory(const QTemporaryDir& home) {
        const QString folder = home.filePath(QStringLiteral("data/Norvash"));
        const QJsonArray history{
            clipJson(0, QStringLiteral("richText"), QStringLiteral("Bold words"), "{\\rtf1\\ansi {\\b Bold} words}"),
            clipJson(1, QStringLiteral("text"), QStringLiteral("second clip")),
            clipJson(2, QStringLiteral("text"), QStringLiteral("third clip")),
            clipJson(3, QStringLiteral("text"), QStringLiteral("fourth clip"))};
        const QJsonObject store{{QStringLiteral("history"), history}, {QStringLiteral("pinboards"), QJsonArray()}};
        QFile file(folder + QStringLiteral("/store.json"));
        return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) &&
               file.write(QJsonDocument(store).toJson(QJsonDocument::Compact)) > 0;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
    }

    void barPastesIntoTheWindowInFront_data() {
        QTest::addColumn<int>("shiftClickCard");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("richTextOffered");
        QTest::newRow("Return pastes the selected clip")
            << 0 << QStringList{"Right", "Right", "Return"} << "third clip" << false;
        QTest::newRow("quick paste digit") << 0 << QStringList{"ctrl+2"} << "second clip" << false;
        QTest::newRow("quick paste keeps rich text") << 0 << QStringList{"ctrl+1"} << "Bold words" << true;
        QTest::newRow("plain-text modifier drops rich text")
            << 0 << QStringList{"ctrl+shift+1"} << "Bold words" << false;
        QTest::newRow("two selected clips paste joined")
            << 2 << QStringList{"Return"} << "Bold words\nsecond clip" << false;
        QTest::newRow("a plain click pastes that clip alone") << 2 << QStringList{"click:4"} << "fourth clip" << false;
    }
    void barPastesIntoTheWindowInFront() {
        QFETCH(int, shiftClickCard);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        QFETCH(bool, richTextOffered);

        QTemporaryDir home;
        QVERIFY(writeHistory(home));
        QProcess app;
        app.setProcessEnvironment(environment(home));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
        QVERIFY(app.waitForStarted(5000));

        PasteTarget target;
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
        target.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&target, 10000));
        target.setFocus();
        // Time for the application to load its history and take the shortcut.
        QTest::qWait(2500);
        QCOMPARE(app.state(), QProcess::Running);

        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super+shift+v")}));
        QVERIFY2(waitFor([] { return !visibleBar().isEmpty(); }, 5000), "the bar did not open");
        QString bar;
        QVERIFY2(waitFor(
                     [&bar] {
                         bar = visibleBar();
                         return !bar.isEmpty() && activeWindow() == bar;
                     },
                     5000),
                 qPrintable(QStringLiteral("the bar (%1) did not keep the keyboard; active %2, paste target %3")
                                .arg(bar, activeWindow())
                                .arg(target.winId())));
        // Let the slide end so the cards are where they will stay.
        QTest::qWait(600);

        const QPoint origin = barOrigin(bar);
        const auto clickCard = [&origin](int card, bool withShift) {
            const QPoint at(origin.x() + firstCardCentreX + (card - 1) * cardPitch, origin.y() + cardCentreY);
            if (!xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())})) {
                return false;
            }
            // The card takes a press once the pointer's arrival over it has been handled.
            QTest::qWait(300);
            const QStringList click{QStringLiteral("click"), QStringLiteral("1")};
            if (!withShift) {
                return xdotool(click);
            }
            // Shift is held well before and after the click, so a busy machine cannot reorder them.
            const bool down = xdotool({QStringLiteral("keydown"), QStringLiteral("shift")});
            QTest::qWait(150);
            const bool clicked = xdotool(click);
            QTest::qWait(150);
            return xdotool({QStringLiteral("keyup"), QStringLiteral("shift")}) && down && clicked;
        };
        if (shiftClickCard > 0) {
            QVERIFY(clickCard(shiftClickCard, true));
        }
        for (const QString& key : keys) {
            if (key.startsWith(QLatin1String("click:"))) {
                QVERIFY(clickCard(key.mid(6).toInt(), false));
            } else {
                QVERIFY(xdotool({QStringLiteral("key"), key}));
            }
        }

        QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), expected, 5000);
        QCOMPARE(target.offered.contains(QStringLiteral("text/rtf")), richTextOffered);
        // A paste closes the bar.
        QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }, 5000), "the bar stayed open");

        app.terminate();
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
    }
};

QUILLFEN_TEST(PasteBarKeysX11Test)
#include "PasteBarKeysX11Test.moc"
