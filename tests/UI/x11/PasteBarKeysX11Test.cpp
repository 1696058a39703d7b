#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"
#include "UI/x11/AccessibleTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

QJsonObject clipJson(int n, const QString& type, const QString& text, const QByteArray& rtf = {}) {
    QJsonObject clip = historyClip(n, type, text);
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
    // A rich-text clip first, then three plain ones.
    static bool writeHistory(const QTemporaryDir& home) {
        return writeStore(home, QJsonArray{clipJson(0, QStringLiteral("richText"), QStringLiteral("Bold words"),
                                                    "{\\rtf1\\ansi {\\b Bold} words}"),
                                           clipJson(1, QStringLiteral("text"), QStringLiteral("second clip")),
                                           clipJson(2, QStringLiteral("text"), QStringLiteral("third clip")),
                                           clipJson(3, QStringLiteral("text"), QStringLiteral("fourth clip"))});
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
        // The cards and the selection count are read as a screen reader reads them.
        QVERIFY(startApp(app, AccessibleTexts::readableAppEnvironment(home)));

        PasteTarget target;
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
        QVERIFY(activateTestWindow(target));
        QCOMPARE(app.state(), QProcess::Running);

        const QString bar = openBar();
        QVERIFY2(!bar.isEmpty(), qPrintable(QStringLiteral("the bar did not open with the keyboard; active %1, paste "
                                                           "target %2")
                                                .arg(activeWindow())
                                                .arg(target.winId())));
        QVERIFY2(AccessibleTexts::waitUntilFirstCardInPlace(app.processId(), bar, QStringLiteral("Editor, ")),
                 "the cards did not come to rest");
        const QPoint origin = windowGeometry(bar).topLeft();
        const auto clickCard = [&origin](int card, bool withShift) {
            return clickAt(cardCentre(origin, card), QStringLiteral("1"), withShift);
        };
        if (shiftClickCard > 0) {
            QVERIFY(clickCard(shiftClickCard, true));
            // The first card is selected when the bar opens: the Shift-click reaches from it, and the
            // footer offers to clear a selection of two or more.
            QVERIFY2(AccessibleTexts::waitUntilShown(app.processId(), QStringLiteral("Clear Selection")),
                     "the Shift-click selected nothing");
        }
        for (const QString& key : keys) {
            if (key.startsWith(QLatin1String("click:"))) {
                QVERIFY(clickCard(key.mid(6).toInt(), false));
            } else {
                QVERIFY(pressKeys(key));
            }
        }

        QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), expected, stepDeadlineMs);
        QCOMPARE(target.offered.contains(QStringLiteral("text/rtf")), richTextOffered);
        // A paste closes the bar.
        QVERIFY2(waitFor([] { return visibleBar().isEmpty(); }), "the bar stayed open");

        app.terminate();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        QCOMPARE(app.exitCode(), 0);
    }

    // The program compiles the bar's view while it idles after start: the first opening, made from
    // it, starts at the clip copied since, selected and with the keyboard, the loaded history after.
    void firstOpeningStartsAtTheNewestCopy_data() {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the copy comes first") << QStringList{"Return"} << "copied after start";
        QTest::newRow("the history follows") << QStringList{"Right", "Return"} << "Bold words";
    }
    void firstOpeningStartsAtTheNewestCopy() {
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);

        QTemporaryDir home;
        QVERIFY(writeHistory(home));
        QProcess app;
        QVERIFY(startApp(app, home));
        PasteTarget target;
        target.setWindowTitle(QStringLiteral("paste target"));
        target.resize(480, 160);
        target.show();
        QVERIFY(activateTestWindow(target));
        // Well past the moment the bar is made.
        QTest::qWait(3000);
        QVERIFY(waitUntilIdle(app.processId()));
        QVERIFY(copyWithXclip("copied after start"));
        QVERIFY2(waitFor([&home] { return storedClips(home) == 5; }), "the copy was not kept");

        QVERIFY2(!openBar().isEmpty(), "the bar did not open with the keyboard");
        for (const QString& key : keys) {
            QVERIFY(pressKeys(key));
        }
        QTRY_COMPARE_WITH_TIMEOUT(target.toPlainText(), expected, stepDeadlineMs);

        app.terminate();
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        QCOMPARE(app.exitCode(), 0);
    }
};

QUILLFEN_TEST(PasteBarKeysX11Test)
#include "PasteBarKeysX11Test.moc"
