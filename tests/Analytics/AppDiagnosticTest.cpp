/*
 * Pins how failures are sorted into diagnostic codes and how a diagnostic is written as JSON and
 * read back. Transport and model errors arrive as one AIChatFailure, which classify reduces to a
 * coarse DiagnosticCode. The raw strings are part of the stored form, so they are matched exactly,
 * and a diagnostic decodes only when both its area and its code are known.
 */
#include "Analytics/AppDiagnostic.h"
#include "Support/TestRegistry.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// QTest needs these declarations to carry the two types as data columns and to fetch them again.
Q_DECLARE_METATYPE(AIChatFailure)
Q_DECLARE_METATYPE(DiagnosticCode)

class AppDiagnosticTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void classifiesFailures_data() {
        QTest::addColumn<AIChatFailure>("failure");
        QTest::addColumn<DiagnosticCode>("code");
        QTest::newRow("cancel") << AIChatFailure::of(ChatTransportError::cancelled) << DiagnosticCode::cancelled;
        QTest::newRow("time-out") << AIChatFailure::of(ChatTransportError::timedOut) << DiagnosticCode::timeout;
        QTest::newRow("offline") << AIChatFailure::of(ChatTransportError::offline) << DiagnosticCode::offline;
        QTest::newRow("tls") << AIChatFailure::of(ChatTransportError::tls) << DiagnosticCode::tls;
        QTest::newRow("unknown host") << AIChatFailure::of(ChatTransportError::connection)
                                      << DiagnosticCode::connection;
        QTest::newRow("keychain") << AIChatFailure::of(ModelError::keychain) << DiagnosticCode::storage;
        QTest::newRow("rate") << AIChatFailure::of(ModelError::rateLimited) << DiagnosticCode::rateLimited;
        QTest::newRow("images") << AIChatFailure::of(ModelError::imagesUnsupported) << DiagnosticCode::unsupported;
        // Too much context and a used-up output budget share one code, so the two cannot be told
        // apart in a diagnostic.
        QTest::newRow("context") << AIChatFailure::of(ModelError::contextExceeded) << DiagnosticCode::inputLimit;
        QTest::newRow("budget") << AIChatFailure::of(ModelError::outputBudgetExhausted) << DiagnosticCode::inputLimit;
        QTest::newRow("parameters") << AIChatFailure::of(ModelError::invalidParameters)
                                    << DiagnosticCode::configuration;
        QTest::newRow("configuration") << AIChatFailure::of(ModelError::invalidConfiguration)
                                       << DiagnosticCode::configuration;
        // Missing consent is reported as a configuration problem, the same code as for invalid
        // parameters.
        QTest::newRow("consent") << AIChatFailure::of(ModelError::sharingConsentRequired)
                                 << DiagnosticCode::configuration;
    }
    void classifiesFailures() {
        QFETCH(AIChatFailure, failure);
        QFETCH(DiagnosticCode, code);
        QCOMPARE(Diagnostics::classify(failure), code);
    }

    void rawValuesMatchExactly() {
        QCOMPARE(Diagnostics::codeFromRaw(QStringLiteral("rate_limited")), DiagnosticCode::rateLimited);
        QCOMPARE(Diagnostics::rawValue(DiagnosticCode::invalidToken), QStringLiteral("invalid_token"));
        // The enumerator's spelling, another letter case and the empty string are all refused. The
        // string is passed on as the failure message, so a failing run names it.
        for (const char* wrong : {"rateLimited", "RATE_LIMITED", ""}) {
            QVERIFY2(!Diagnostics::codeFromRaw(QString::fromLatin1(wrong)), wrong);
        }
        QVERIFY(!Diagnostics::areaFromRaw(QStringLiteral("Paste")));
    }

    void jsonForm_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("both keys") << QByteArray(R"({"area":"paste","code":"failed"})") << true;
        // Unknown keys are ignored, so additional fields do not stop a diagnostic from decoding.
        QTest::newRow("further key") << QByteArray(R"({"area":"paste","code":"failed","x":1})") << true;
        QTest::newRow("code missing") << QByteArray(R"({"area":"paste"})") << false;
        QTest::newRow("other case") << QByteArray(R"({"area":"Paste","code":"failed"})") << false;
        // A number is not converted: the code has to be a string.
        QTest::newRow("number") << QByteArray(R"({"area":"paste","code":3})") << false;
    }
    void jsonForm() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // The rows are all well-formed JSON, so a refusal comes from fromJson and not from the
        // parser.
        const auto decoded = AppDiagnostic::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(decoded.has_value(), decodes);
        // The optional may be dereferenced only here: the comparison above has already ended the
        // test if a value was expected but missing.
        if (decodes) {
            QCOMPARE(*decoded, (AppDiagnostic{DiagnosticArea::paste, DiagnosticCode::failed}));
        }
    }

    void encodesAreaAndCode() {
        const QJsonValue json = AppDiagnostic{DiagnosticArea::ocr, DiagnosticCode::failed}.toJson();
        // QJsonObject keeps its keys sorted, so area comes before code and the bytes can be
        // compared directly.
        QCOMPARE(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"area":"ocr","code":"failed"})"));
    }
};

QUILLFEN_TEST(AppDiagnosticTest)
#include "AppDiagnosticTest.moc"
