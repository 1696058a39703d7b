/*
 * Runs the built application as a separate process in a temporary home and judges it from outside,
 * by its exit code, its error output and the files it leaves. One test makes a series of copies,
 * asks the program to end, then compares the saved history with what was copied. The other starts
 * it with session variables that offer no usable display and expects a clear message. In the
 * first, the program must be seen storing a copy before the real series begins.
 */
#include "Platform/x11/X11TestSupport.h"
#include "Support/TestRegistry.h"

#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Time for the application to see one copy and read it.
constexpr int settleMs = 1000;

// A small opaque picture. The encoded bytes are kept by the caller, since the stored file and its
// hash are later compared with exactly these.
QByteArray pngBytes() {
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(0xff2288cc);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// This process owns the clipboard with several forms at once, as a browser or password manager does.
void ownClipboard(const QList<QPair<QString, QByteArray>>& forms) {
    auto* mime = new QMimeData;
    for (const auto& [type, data] : forms) {
        mime->setData(type, data);
    }
    // The clipboard takes ownership of the data object, so it is not deleted here. This process
    // then has to answer requests for the data, which it does in the event loop during the waits
    // that follow.
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

// A missing file reads as empty, so the store can be polled before the program has created it.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The real application on an X display: what it captures from other applications' copies, and
// that it saves the store when it is told to end.
class QuillfenAppX11Test : public QObject {
    Q_OBJECT
private:
    // One folder for the whole class, so the tests that run later find what the first one stored.
    QTemporaryDir home;

    QProcessEnvironment environment() const { return appEnvironment(home); }
    QString dataFolder() const { return home.filePath(QStringLiteral("data/Norvash")); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(!qEnvironmentVariableIsEmpty("DISPLAY"));
        QVERIFY(QFile::exists(QStringLiteral(QUILLFEN_APP_PATH)));
        // Tests for null and not for empty, so a run that prints nothing to the captured output
        // still passes.
        QVERIFY(!runTool(QStringLiteral("xclip"), {QStringLiteral("-version")}).isNull());
    }

    void capturesCopiesOfOtherApplications() {
        // Content that is already on the clipboard at launch; it must be absent from the history
        // at the end.
        QVERIFY(copyWithXclip("on the clipboard before start"));
        QProcess app;
        app.setProcessEnvironment(environment());
        // The program's messages appear in the test's own error output, which helps when a check
        // below fails.
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
        QVERIFY(app.waitForStarted(5000));
        // A loaded machine starts slowly: copy until the program keeps a copy, so none of the copies
        // below arrives before it is ready (a copy made before it is ready counts as from before start).
        const auto storedHistory = [this] {
            // No file, or one that is not valid JSON, ends up as an empty array here, which the
            // wait below reads as not ready.
            return QJsonDocument::fromJson(readFile(dataFolder() + QStringLiteral("/store.json")))
                .object()
                .value(QStringLiteral("history"))
                .toArray();
        };
        // Copies the same text again about every half second until it is stored. However many
        // attempts this takes, the final list must hold a single warm-up entry.
        QVERIFY2(waitFor([&] {
                     return copyWithXclip("warm-up") && waitFor([&] { return !storedHistory().isEmpty(); }, 500);
                 }),
                 "the program kept no copy");
        QCOMPARE(app.state(), QProcess::Running);

        QVERIFY(copyWithXclip("plain words"));
        // The next copy replaces the selection, so the program must have read this one first.
        QTest::qWait(settleMs);
        // The spaces and the line break around the address test two things: the clip still counts
        // as a link, and its text is kept untrimmed.
        QVERIFY(copyWithXclip("  https://example.com/page?q=1\n"));
        QTest::qWait(settleMs);
        // Two forms of one copy must become one richText clip that holds both the plain text and
        // the HTML.
        ownClipboard(
            {{QStringLiteral("text/plain"), "rich words"}, {QStringLiteral("text/html"), "<b>rich</b> words"}});
        QTest::qWait(settleMs);
        // The hint marks the text as a secret, so this copy must add no entry between the rich
        // text and the image.
        ownClipboard(
            {{QStringLiteral("text/plain"), "hunter2"}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
        QTest::qWait(settleMs);
        const QByteArray png = pngBytes();
        QVERIFY(copyWithXclip(png, QStringLiteral("image/png")));
        QTest::qWait(settleMs);
        const QString file = home.filePath(QStringLiteral("report one.txt"));
        // Opening for writing creates the empty file, and the temporary object closes it at the
        // end of the statement.
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        // The space in the name is sent as %20, and the line ends with CR LF as the text/uri-list
        // format asks. The stored URL must keep the escape and lose the line ending.
        QVERIFY(copyWithXclip(QUrl::fromLocalFile(file).toEncoded() + "\r\n", QStringLiteral("text/uri-list")));
        QTest::qWait(settleMs);

        // On Linux this sends SIGTERM. A program that did not handle it would be reported as
        // crashed, so the normal exit with code 0 below shows an orderly shutdown.
        app.terminate();
        // Generous: the store is written at shutdown, which a loaded machine makes slow.
        QVERIFY(app.waitForFinished(30000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);

        // Read again after the process has ended, so it includes what was written at shutdown.
        const QJsonArray history = storedHistory();
        QStringList kinds;
        for (const QJsonValue& clip : history) {
            kinds.append(clip[QStringLiteral("type")].toString());
        }
        // Newest first; the password and the content from before start are not there.
        QCOMPARE(kinds, (QStringList{QStringLiteral("file"), QStringLiteral("image"), QStringLiteral("richText"),
                                     QStringLiteral("link"), QStringLiteral("text"), QStringLiteral("text")}));
        // Index 5 is the oldest of the six entries and index 0 the file copied last.
        QCOMPARE(history[5][QStringLiteral("text")].toString(), QStringLiteral("warm-up"));
        QCOMPARE(history[0][QStringLiteral("text")].toString(), QStringLiteral("report one.txt"));
        QCOMPARE(history[0][QStringLiteral("fileURLs")].toArray().first().toString(),
                 QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
        QCOMPARE(history[2][QStringLiteral("text")].toString(), QStringLiteral("rich words"));
        QCOMPARE(QByteArray::fromBase64(history[2][QStringLiteral("htmlData")].toString().toLatin1()),
                 QByteArray("<b>rich</b> words"));
        QCOMPARE(history[3][QStringLiteral("text")].toString(), QStringLiteral("  https://example.com/page?q=1\n"));
        QCOMPARE(history[4][QStringLiteral("text")].toString(), QStringLiteral("plain words"));

        const QString imageName = history[1][QStringLiteral("imageFileName")].toString();
        const QStringList images = QDir(dataFolder() + QStringLiteral("/images")).entryList(QDir::Files);
        // Exactly one file, the one the history names, so no leftover picture lies beside it.
        QCOMPARE(images, QStringList{imageName});
        const QByteArray stored = readFile(dataFolder() + QStringLiteral("/images/") + imageName);
        // Byte equality shows that the picture was stored without being encoded again.
        QCOMPARE(stored, png);
        QCOMPARE(history[1][QStringLiteral("imageHash")].toString(),
                 QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex()));
    }

    void explainsMissingDisplay_data() {
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Wayland without X11") << "wayland" << QString() << QString() << "Wayland";
        QTest::newRow("no display at all") << QString() << QString() << QString() << "no display";
        // This row relies on no X server answering at :7 on the machine that runs the test.
        QTest::newRow("display not reachable") << "x11"
                                               << ":7" << QString() << "cannot open the X11 display :7";
        QTest::newRow("Wayland platform asked for") << "wayland" << QString() << "wayland"
                                                    << "not supported";
    }
    void explainsMissingDisplay() {
        QFETCH(QString, sessionType);
        QFETCH(QString, display);
        QFETCH(QString, platform);
        QFETCH(QString, expected);
        QProcessEnvironment env = environment();
        // Removes what the test's own session would pass on; otherwise the program could find the
        // working display and start normally.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), sessionType);
        // An empty column leaves the variable unset, which is not the same as setting it to an
        // empty string. The session type above is set in every row, even when empty.
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        if (!platform.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(QUILLFEN_APP_PATH), {});
        // Nothing tells the program to stop, so it must give up by itself within the deadline.
        QVERIFY(app.waitForFinished(stepDeadlineMs));
        // Qt aborts when it cannot load a platform, which would count as a crash; a normal exit
        // with code 1 shows that the program ended in its own way.
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(app.readAllStandardError().contains(expected.toUtf8()), qPrintable(expected));
    }
};

QUILLFEN_TEST(QuillfenAppX11Test)
#include "QuillfenAppX11Test.moc"
