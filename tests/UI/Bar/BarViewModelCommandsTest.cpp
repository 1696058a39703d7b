/*
 * Checks that what the QML views call on BarViewModel comes out as the right command. A test
 * installs a recorder through the static setCommands, calls the model by method name as QML would,
 * and compares the recorder's lines with the row's expected list. On the way the model parses ids
 * and source names and rounds points, so the tables also fix those conversions. The installed
 * pointer is shared by all models, which is why it is reset after each test.
 */
#include "Store/BarSource.h"
#include "Support/TestRegistry.h"
#include "UI/Bar/BarCommands.h"
#include "UI/Bar/BarViewModel.h"

#include <QPointF>
#include <QSignalSpy>
#include <QTest>

namespace {

// Writes each command as one line, so a table can say what a call must send.
class RecordingBarCommands : public BarCommands {
public:
    // Holds the calls in order. Tests compare the whole list, so an extra, repeated or missing
    // command fails as surely as a wrong argument.
    QStringList sent;

    void updateSearchText(const QString& text) override { sent << "search " + text; }
    void setSearchEditing(bool editing) override { sent << QStringLiteral("editing %1").arg(editing); }
    void clearSearch() override { sent << "clearSearch"; }
    void cancelSearchOrHide() override { sent << "cancelSearchOrHide"; }
    void searchTabbed(bool backwards) override { sent << QStringLiteral("tab %1").arg(backwards); }
    void returnToClips() override { sent << "returnToClips"; }
    void pasteSelected() override { sent << "pasteSelected"; }
    void pasteClip(const QUuid& id) override { sent << "paste " + id.toString(QUuid::WithoutBraces); }
    // Records just the number of ids, so a row with this command says nothing about which ids
    // arrived or in what order.
    void pasteItems(const QList<QUuid>& ids) override { sent << QStringLiteral("pasteItems %1").arg(ids.size()); }
    // The kind is written as its enum number. Reordering the enum changes the expected text in the
    // table: history is 0 there and a pinboard is 2.
    void selectSource(const BarSource& source) override {
        sent << QStringLiteral("source %1 %2")
                    .arg(int(source.kind))
                    .arg(source.pinboardID.toString(QUuid::WithoutBraces));
    }
    void toggleICloudSync() override { sent << "toggleSync"; }
    void presentMoreMenu(QQuickItem*) override { sent << "moreMenu"; }
    void showSelectionMenu(QPoint at) override {
        sent << QStringLiteral("selectionMenu %1,%2").arg(at.x()).arg(at.y());
    }
    void showCardMenu(const QUuid& id, QPoint at, QRect card) override {
        sent << QStringLiteral("cardMenu %1 %2,%3 card %4,%5 %6x%7")
                    .arg(id.toString(QUuid::WithoutBraces))
                    .arg(at.x())
                    .arg(at.y())
                    .arg(card.x())
                    .arg(card.y())
                    .arg(card.width())
                    .arg(card.height());
    }
    void presentShortcutHelp(QQuickItem*) override { sent << "shortcutHelp"; }
    void startSelectionPasteQueue() override { sent << "pasteQueue"; }
    void askAISelection() override { sent << "askAI"; }
    // The resize commands log y alone, as the height depends on vertical movement; a wrong x would
    // go unnoticed here.
    void beginResize(QPointF p) override { sent << QStringLiteral("beginResize %1").arg(p.y()); }
    void updateResize(QPointF p) override { sent << QStringLiteral("updateResize %1").arg(p.y()); }
    void endResize(QPointF p) override { sent << QStringLiteral("endResize %1").arg(p.y()); }
    void cancelResize() override { sent << "cancelResize"; }
    void adjustHeight(double step) override { sent << QStringLiteral("adjustHeight %1").arg(step); }
};

// Upper case on purpose for the comparison: QUuid::toString writes lower case, so expected lines
// use toLower(), and a match shows that the text was parsed into a QUuid.
const QString boardID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

} // namespace

class BarViewModelCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after every row, also when a check has failed and returned early. Without
    // it the static pointer would still refer to a recorder that was local to the finished test,
    // and withoutCommandsNothingHappens would not start from null.
    void cleanup() { BarViewModel::setCommands(nullptr); }

    // Each call the views make arrives as exactly one command, with its argument intact.
    void callsFromTheViewsReachTheCommands_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QStringList>("sent");

        QTest::newRow("typing") << "updateSearchText" << QVariantList{QStringLiteral("abc")}
                                << QStringList{"search abc"};
        QTest::newRow("editing") << "setSearchEditing" << QVariantList{true} << QStringList{"editing 1"};
        // The model has no separate submit command: Return in the search field ends up as the same
        // command as pasting the selection.
        QTest::newRow("Return in search pastes") << "submitSearch" << QVariantList{} << QStringList{"pasteSelected"};
        QTest::newRow("Shift-Tab") << "searchTabbed" << QVariantList{true} << QStringList{"tab 1"};
        QTest::newRow("history tab") << "selectSource" << QVariantList{QStringLiteral("history")}
                                     << QStringList{"source 0 00000000-0000-0000-0000-000000000000"};
        QTest::newRow("pinboard tab") << "selectSource" << QVariantList{"pinboard:" + boardID}
                                      << QStringList{"source 2 " + boardID.toLower()};
        // "x" is no UUID, so the source cannot be resolved. The call itself still succeeds; it
        // just forwards nothing.
        QTest::newRow("unknown tab sends nothing")
            << "selectSource" << QVariantList{QStringLiteral("pinboard:x")} << QStringList{};
        QTest::newRow("card click") << "pasteClip" << QVariantList{boardID}
                                    << QStringList{"paste " + boardID.toLower()};
        // The same id twice still counts as 2: the model does not merge duplicates.
        QTest::newRow("several cards") << "pasteItems" << QVariantList{QStringList{boardID, boardID}}
                                       << QStringList{"pasteItems 2"};
        // Points are rounded, not cut off: 10.4 gives 10 and 20.6 gives 21, where truncation would
        // give 20.
        QTest::newRow("selection menu") << "showSelectionMenu" << QVariantList{QPointF(10.4, 20.6)}
                                        << QStringList{"selectionMenu 10,21"};
        QTest::newRow("card menu") << "showCardMenu"
                                   << QVariantList{boardID, QPointF(3.6, 4.2), QRectF(360, 792, 232, 208)}
                                   << QStringList{"cardMenu " + boardID.toLower() + " 4,4 card 360,792 232x208"};
        QTest::newRow("sync button") << "toggleICloudSync" << QVariantList{} << QStringList{"toggleSync"};
        QTest::newRow("resize drag") << "updateResize" << QVariantList{QPointF(0, 700)}
                                     << QStringList{"updateResize 700"};
        // The argument must be written as a double. An int variant would carry the type name "int"
        // and not match a double parameter when the method is looked up.
        QTest::newRow("height step") << "adjustHeight" << QVariantList{-24.0} << QStringList{"adjustHeight -24"};
        QTest::newRow("Ask AI") << "askAISelection" << QVariantList{} << QStringList{"askAI"};
    }

    void callsFromTheViewsReachTheCommands() {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        QFETCH(QStringList, sent);

        RecordingBarCommands commands;
        BarViewModel::setCommands(&commands);
        BarViewModel model;

        // Default-constructed entries mark the end of the arguments, so unused slots can be passed
        // along. The array size limits a row to three arguments.
        QGenericArgument args[3];
        for (int i = 0; i < arguments.size(); ++i) {
            // Stores only pointers to the variant's type name and data, so the arguments list has
            // to stay alive and unchanged until the invocation returns.
            args[i] = QGenericArgument(arguments[i].typeName(), arguments[i].constData());
        }
        // Returns false if no invokable method has this name and these parameter types, so a
        // renamed method fails here. The model lives in the calling thread, so the call runs
        // directly and the recorder is filled before the next line.
        QVERIFY(QMetaObject::invokeMethod(&model, method.toLatin1().constData(), args[0], args[1], args[2]));
        QCOMPARE(commands.sent, sent);
    }

    // Passing means that both calls return without a recorder to receive them, and that neither
    // installs one as a side effect.
    void withoutCommandsNothingHappens() {
        BarViewModel model;
        model.pasteClip(boardID);
        model.selectSource(QStringLiteral("history"));
        QVERIFY(!BarViewModel::commands());
    }
};

QUILLFEN_TEST(BarViewModelCommandsTest)
#include "BarViewModelCommandsTest.moc"
