/*
 * Checks how a prompt turns the user's answer into a value and how it holds off auto-hiding while
 * it is up. The presenter and the auto-hide callback are shared by all users of TextPrompt, so the
 * tests put in lambdas that answer at once, and cleanup removes them before the locals they refer
 * to could be used again.
 */
#include "UI/Windows/PinboardTextPrompt.h"
#include "Support/TestRegistry.h"

#include <QTest>

class PinboardTextPromptTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        TextPrompt::setPresenter({});
        TextPrompt::setSuppressAutoHide({});
    }

    void result_data() {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("answered");
        // White space and line breaks go from both ends, while inner spaces stay: "a  b" keeps its
        // two spaces.
        QTest::newRow("plain") << true << "Work"
                               << "Work" << true;
        QTest::newRow("spaces and breaks") << true << "\n  Work notes \r\n\t"
                                           << "Work notes" << true;
        QTest::newRow("inner spaces kept") << true << "a  b"
                                           << "a  b" << true;
        // A blank answer and a cancelled prompt both give no value, so callers cannot tell them
        // apart.
        QTest::newRow("only white space") << true << " \n\t " << QString() << false;
        QTest::newRow("empty") << true << "" << QString() << false;
        QTest::newRow("cancelled") << false << "Work" << QString() << false;
    }

    void result() {
        QFETCH(bool, accepted);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(bool, answered);
        const std::optional<QString> value = TextPrompt::result({accepted, text});
        QCOMPARE(value.has_value(), answered);
        if (answered)
            QCOMPARE(*value, expected);
    }

    void suppressesAutoHideWhileUpAndSwitchesItOff() {
        QList<bool> suppression;
        TextPrompt::setSuppressAutoHide([&](bool on) { suppression.append(on); });
        QList<bool> seenWhileUp;
        TextPrompt::setPresenter([&](const QString&, const QString&, const QString& defaultValue) {
            // Takes a copy at this moment, so entries added after the prompt closes do not appear
            // in it.
            seenWhileUp = suppression;
            return TextPrompt::Answer{true, defaultValue};
        });
        QCOMPARE(TextPrompt::run(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Name")),
                 std::optional<QString>(QStringLiteral("Name")));
        QCOMPARE(seenWhileUp, QList<bool>{true});
        // Off afterwards even when it was on before the prompt.
        QCOMPARE(suppression, (QList<bool>{true, false}));

        // The first entry stands for suppression already being on. The prompt adds true and then
        // false, giving three entries, and the default answer shows that suppression ends even
        // when no value comes back.
        suppression = {true};
        TextPrompt::setPresenter([](const QString&, const QString&, const QString&) { return TextPrompt::Answer{}; });
        QCOMPARE(TextPrompt::run(QStringLiteral("T"), QStringLiteral("M"), QString()), std::nullopt);
        QCOMPARE(suppression, (QList<bool>{true, true, false}));
    }
};

QUILLFEN_TEST(PinboardTextPromptTest)
#include "PinboardTextPromptTest.moc"
