/*
 * Pins down how a model configuration is checked, turned into an endpoint, and stored as JSON. The
 * address and the generation parameters are validated separately, each by a table of rows around
 * the limits, and decoding only judges the kind of a value, leaving its range to
 * validateGeneration. Loading from the user defaults falls back to a default configuration when
 * the stored data cannot be decoded. Most tests start from a default configuration and change just
 * what they are about.
 */
#include "AI/ModelConfiguration.h"
#include "Platform/Offline/MemoryUserDefaults.h"
#include "Support/TestRegistry.h"

#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

// Makes the change functions and optional error codes usable as table columns.
Q_DECLARE_METATYPE(std::function<void(ModelConfiguration&)>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

using Change = std::function<void(ModelConfiguration&)>;

// The model has a usable default because endpoint() refuses a blank one, which would hide what a
// test says about the address.
ModelConfiguration at(const QString& baseURL, const QString& model = QStringLiteral("gpt-test")) {
    ModelConfiguration configuration;
    configuration.baseURL = baseURL;
    configuration.model = model;
    return configuration;
}

// Turns the error into a number that the table can hold and compare; no value means that the check
// passed.
std::optional<int> errorCode(std::optional<ModelError> error) {
    return error ? std::optional(int(*error)) : std::nullopt;
}

} // namespace

class ModelConfigurationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A row with an empty expected address must be refused as an invalid configuration; any other
    // row gives the exact endpoint.
    void endpointChecksTheAddress_data() {
        QTest::addColumn<QString>("baseURL");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("expected");
        const QString refused;
        const QString name = QStringLiteral("m");
        QTest::newRow("https") << "https://api.example.org/v1" << name << "https://api.example.org/v1/chat/completions";
        QTest::newRow("trailing slash") << "https://api.example.org/v1/" << name
                                        << "https://api.example.org/v1/chat/completions";
        QTest::newRow("no path") << "https://api.example.org" << name << "https://api.example.org/chat/completions";
        QTest::newRow("lone slash") << "https://api.example.org/" << name << "https://api.example.org/chat/completions";
        // Slashes at the end are dropped before the suffix is added: "//api//" loses its last two
        // and its doubled first one, giving "/api/chat/completions".
        QTest::newRow("double slashes") << "https://h.example//api//" << name
                                        << "https://h.example/api/chat/completions";
        // Only the ends of the path are tidied; a double slash in the middle may matter to the
        // server and stays.
        QTest::newRow("inner double slash")
            << "https://h.example/a//b/" << name << "https://h.example/a//b/chat/completions";
        // The closing slash is removed first, so the suffix is recognized and not added a second
        // time.
        QTest::newRow("already complete")
            << "https://h.example/api/chat/completions/" << name << "https://h.example/api/chat/completions";
        // The suffix is compared with regard to case, so this path counts as an ordinary one and
        // is extended.
        QTest::newRow("capital suffix extended")
            << "https://h.example/Chat/Completions" << name << "https://h.example/Chat/Completions/chat/completions";
        QTest::newRow("surrounding blanks")
            << " \n https://h.example:8443/v1 \t" << name << "https://h.example:8443/v1/chat/completions";
        // Plain http is accepted for the machine itself only, by the three names in these rows;
        // the private network address further down is refused.
        QTest::newRow("http localhost") << "http://localhost:11434/v1" << name
                                        << "http://localhost:11434/v1/chat/completions";
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:8080" << name << "http://127.0.0.1:8080/chat/completions";
        QTest::newRow("http [::1]") << "http://[::1]:9/v1" << name << "http://[::1]:9/v1/chat/completions";
        QTest::newRow("percent-encoding kept")
            << "https://h.example/a%20b" << name << "https://h.example/a%20b/chat/completions";

        // The address is fine here: a model of nothing but blanks is enough for a refusal.
        QTest::newRow("blank model") << "https://api.example.org" << QStringLiteral("  \n") << refused;
        QTest::newRow("empty address") << "" << name << refused;
        QTest::newRow("no scheme") << "api.example.org/v1" << name << refused;
        QTest::newRow("ftp") << "ftp://api.example.org" << name << refused;
        // QUrl lowercases scheme and host while parsing, so a check of the parsed URL alone would
        // accept this row and the one with LOCALHOST.
        QTest::newRow("capital scheme") << "HTTPS://api.example.org" << name << refused;
        QTest::newRow("http remote") << "http://api.example.org" << name << refused;
        QTest::newRow("http private network") << "http://192.168.1.10:8080" << name << refused;
        QTest::newRow("http capital localhost") << "http://LOCALHOST:8080" << name << refused;
        // A bare question mark is already a query, just as a bare # is a fragment and a bare @
        // marks a user; each is refused even when empty.
        QTest::newRow("empty query") << "https://api.example.org/v1?" << name << refused;
        QTest::newRow("query") << "https://api.example.org/v1?a=1" << name << refused;
        QTest::newRow("empty fragment") << "https://api.example.org/v1#" << name << refused;
        QTest::newRow("user") << "https://user@api.example.org" << name << refused;
        QTest::newRow("empty user") << "https://@api.example.org" << name << refused;
        QTest::newRow("password") << "https://u:p@api.example.org" << name << refused;
        QTest::newRow("no host") << "https:///v1" << name << refused;
        QTest::newRow("space inside") << "https://api.exa mple.org" << name << refused;
    }

    void endpointChecksTheAddress() {
        QFETCH(QString, baseURL);
        QFETCH(QString, model);
        QFETCH(QString, expected);
        const ModelResult<QUrl> endpoint = at(baseURL, model).endpoint();
        if (expected.isEmpty()) {
            QCOMPARE(errorCode(endpoint.error()), int(ModelError::invalidConfiguration));
        } else {
            QVERIFY(endpoint.ok());
            // Compared fully encoded, since the default form of toString would show %20 as a space
            // and hide a change in the encoding.
            QCOMPARE(endpoint->toString(QUrl::FullyEncoded), expected);
        }
    }

    // Rows come mostly in pairs on both sides of a limit, so a limit that moves by one breaks a
    // row. An expected value of nullopt means accepted.
    void validateGenerationChecksRangesAndCombinations_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<std::optional<int>>("expected");
        const std::optional<int> passes;
        const std::optional<int> invalid = int(ModelError::invalidParameters);
        const std::optional<int> exceeded = int(ModelError::contextExceeded);
        // Each comparison with NaN is false, so a range check written as "below the minimum or
        // above the maximum" would let it through.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("defaults") << Change([](ModelConfiguration&) {}) << passes;
        QTest::newRow("output 0") << Change([](auto& c) { c.maxOutputTokens = 0; }) << invalid;
        // The smallest and largest accepted output are 1 and 2,000,000, and both ends belong to
        // the range.
        QTest::newRow("output 1") << Change([](auto& c) { c.maxOutputTokens = 1; }) << passes;
        QTest::newRow("output 2,000,000") << Change([](auto& c) { c.maxOutputTokens = 2000000; }) << passes;
        QTest::newRow("output 2,000,001") << Change([](auto& c) { c.maxOutputTokens = 2000001; }) << invalid;
        QTest::newRow("context 255") << Change([](auto& c) { c.contextTokens = 255; }) << invalid;
        QTest::newRow("context 256") << Change([](auto& c) { c.contextTokens = 256; }) << passes;
        // Zero turns is a valid choice that sends no history, unlike zero for the output or the
        // thinking budget.
        QTest::newRow("history 0") << Change([](auto& c) { c.historyTurns = 0; }) << passes;
        QTest::newRow("history -1") << Change([](auto& c) { c.historyTurns = -1; }) << invalid;
        QTest::newRow("history 1,001") << Change([](auto& c) { c.historyTurns = 1001; }) << invalid;
        QTest::newRow("budget 0") << Change([](auto& c) { c.thinkingBudget = 0; }) << invalid;
        QTest::newRow("timeout 9") << Change([](auto& c) { c.timeoutSeconds = 9; }) << invalid;
        QTest::newRow("timeout 10") << Change([](auto& c) { c.timeoutSeconds = 10; }) << passes;
        QTest::newRow("timeout 900") << Change([](auto& c) { c.timeoutSeconds = 900; }) << passes;
        QTest::newRow("timeout 901") << Change([](auto& c) { c.timeoutSeconds = 901; }) << invalid;
        QTest::newRow("temperature 2") << Change([](auto& c) { c.temperature = 2.0; }) << passes;
        QTest::newRow("temperature 2.0000001") << Change([](auto& c) { c.temperature = 2.0000001; }) << invalid;
        // Negative zero equals zero, so it lies within the range in spite of its sign.
        QTest::newRow("temperature -0") << Change([](auto& c) { c.temperature = -0.0; }) << passes;
        QTest::newRow("temperature NaN") << Change([nan](auto& c) { c.temperature = nan; }) << invalid;
        QTest::newRow("top p infinity") << Change([inf](auto& c) { c.topP = inf; }) << invalid;
        QTest::newRow("top p 1.01") << Change([](auto& c) { c.topP = 1.01; }) << invalid;
        // Penalties reach from -2 to 2 with both ends included, whereas temperature is tested from
        // zero up to 2.
        QTest::newRow("presence -2") << Change([](auto& c) { c.presencePenalty = -2.0; }) << passes;
        QTest::newRow("frequency 2") << Change([](auto& c) { c.frequencyPenalty = 2.0; }) << passes;
        QTest::newRow("frequency -inf") << Change([inf](auto& c) { c.frequencyPenalty = -inf; }) << invalid;
        QTest::newRow("presence NaN") << Change([nan](auto& c) { c.presencePenalty = nan; }) << invalid;
        QTest::newRow("five stops") << Change([](auto& c) { c.stopSequences = QStringLiteral("a\nb\nc\nd\ne"); })
                                    << invalid;
        // Blank lines do not count as stops: this text gives a, b, c and d, just within the limit
        // of four.
        QTest::newRow("four stops, blank lines")
            << Change([](auto& c) { c.stopSequences = QStringLiteral("a\n\nb\r\n\nc\n\n\nd\n"); }) << passes;
        // The limit is in UTF-8 bytes, not characters: U+00E9 takes two bytes, so 512 of them make
        // 1,024. The x in the next row brings 1,025 bytes with only 513 characters.
        QTest::newRow("stop of 1,024 bytes")
            << Change([](auto& c) { c.stopSequences = QString(512, QChar(0x00E9)); }) << passes;
        QTest::newRow("stop of 1,025 bytes")
            << Change([](auto& c) { c.stopSequences = QString(512, QChar(0x00E9)) + QLatin1Char('x'); }) << invalid;
        QTest::newRow("instructions of 32,001 bytes")
            << Change([](auto& c) { c.systemPrompt = QString(32001, QLatin1Char('x')); }) << invalid;
        // Each number is valid alone, but an output as large as the whole context leaves no room
        // for the input. This has its own error.
        QTest::newRow("output equal to context") << Change([](auto& c) {
            c.maxOutputTokens = 4096;
            c.contextTokens = 4096;
        }) << exceeded;
        QTest::newRow("budget on deepSeek") << Change([](auto& c) {
            c.provider = ModelProvider::deepSeek;
            c.thinking = ThinkingMode::enabled;
            c.thinkingBudget = 1024;
        }) << invalid;
        // Budget and effort are two ways to steer the same thinking, and this provider takes one
        // at a time.
        QTest::newRow("budget and effort on qwen") << Change([](auto& c) {
            c.provider = ModelProvider::qwen;
            c.thinking = ThinkingMode::enabled;
            c.thinkingBudget = 1024;
            c.reasoningEffort = ReasoningEffort::high;
        }) << invalid;
        // The budget must be strictly smaller than the output here: 4,096 of 4,096 is refused,
        // while 4,096 of 4,097 passes in the next row.
        QTest::newRow("openRouter budget equal to output") << Change([](auto& c) {
            c.provider = ModelProvider::openRouter;
            c.thinking = ThinkingMode::enabled;
            c.thinkingBudget = 4096;
            c.maxOutputTokens = 4096;
        }) << invalid;
        QTest::newRow("openRouter budget below output") << Change([](auto& c) {
            c.provider = ModelProvider::openRouter;
            c.thinking = ThinkingMode::enabled;
            c.thinkingBudget = 4096;
            c.maxOutputTokens = 4097;
        }) << passes;
        // The same provider refuses a budget while thinking is enabled. Once disabled, budget and
        // effort are not checked against it, so a user can switch thinking off without losing the
        // values.
        QTest::newRow("budget kept while disabled") << Change([](auto& c) {
            c.provider = ModelProvider::deepSeek;
            c.thinking = ThinkingMode::disabled;
            c.thinkingBudget = 4096;
            c.reasoningEffort = ReasoningEffort::high;
        }) << passes;
    }

    void validateGenerationChecksRangesAndCombinations() {
        QFETCH(Change, change);
        QFETCH(std::optional<int>, expected);
        ModelConfiguration configuration;
        // Applied to a default configuration, which passes by itself, so a refusal comes from the
        // row's own change.
        change(configuration);
        QCOMPARE(errorCode(configuration.validateGeneration()), expected);
    }

    void stopsSplitAtEveryLineBreakAndKeepSpaces() {
        ModelConfiguration configuration;
        // The pair \r\n is one break, and \v, U+2028 and U+0085 each end a line as well. The two
        // spaces before \v therefore form a stop of their own, and the space after "four" is kept.
        configuration.stopSequences = QStringLiteral("one\r\n  \vtwo\u2028three\u0085four ");
        QCOMPARE(configuration.stops(), (QStringList{"one", "  ", "two", "three", "four "}));
    }

    void jsonLeavesEmptyOptionalsOutAndRoundTrips() {
        ModelConfiguration configuration;
        // Optional values that are not set are left out instead of written as null, which leaves
        // nine keys for a default configuration.
        QCOMPARE(configuration.toJson().keys().size(), 9);
        QCOMPARE(configuration.toJson().value(QLatin1String("thinking")).toString(), QStringLiteral("default"));

        configuration = at(QStringLiteral("https://h.example"));
        configuration.provider = ModelProvider::openRouter;
        configuration.thinking = ThinkingMode::enabled;
        configuration.reasoningEffort = ReasoningEffort::xhigh;
        // This is -(2^53 + 1), which a double cannot hold: going through one would give
        // -9007199254740992 and the comparison below would fail.
        configuration.seed = -9007199254740993LL;
        configuration.temperature = 0.7;
        configuration.historyTurns = 0;
        configuration.stopSequences = QStringLiteral("END");
        // Goes through real JSON text, so that losses in writing and parsing show up too.
        const QByteArray json = QJsonDocument(configuration.toJson()).toJson(QJsonDocument::Compact);
        QCOMPARE(ModelConfiguration::fromJson(QJsonDocument::fromJson(json).object()), configuration);
    }

    void decodingFillsDefaultsAndRefusesWrongKinds_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("empty object") << QByteArray("{}") << true;
        // A null counts as a missing key and leaves the default in place.
        QTest::newRow("nulls") << QByteArray(R"({"timeoutSeconds":null,"topP":null,"model":null})") << true;
        // One unknown name refuses the whole object rather than falling back for that field alone.
        QTest::newRow("unknown provider") << QByteArray(R"({"provider":"anthropic"})") << false;
        QTest::newRow("effort of other case") << QByteArray(R"({"reasoningEffort":"High"})") << false;
        QTest::newRow("string for a number") << QByteArray(R"({"maxOutputTokens":"100"})") << false;
        // Integers are not rounded, and a 1 is not taken for true in the next row: each value must
        // be of its own kind.
        QTest::newRow("fraction for an integer") << QByteArray(R"({"seed":1.5})") << false;
        QTest::newRow("number for a Boolean") << QByteArray(R"({"supportsImages":1})") << false;
        // Five seconds is below the minimum of ten, but that is for validateGeneration to report.
        QTest::newRow("out of range is no decoding matter") << QByteArray(R"({"timeoutSeconds":5})") << true;
    }

    void decodingFillsDefaultsAndRefusesWrongKinds() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const auto decoded = ModelConfiguration::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(decoded.has_value(), decodes);
        if (json == "{}") {
            // The optional can be read here because the comparison above has already ended the
            // test if decoding failed.
            QCOMPARE(*decoded, ModelConfiguration{});
            QCOMPARE(decoded->timeoutSeconds, 180);
        }
    }

    void storedConfigurationFallsBackToTheDefault() {
        MemoryUserDefaults defaults;
        QCOMPARE(ModelConfiguration::load(defaults), ModelConfiguration{});
        ModelConfiguration configuration = at(QStringLiteral("https://h.example"));
        configuration.maxOutputTokens = 512;
        configuration.save(defaults);
        // The value is stored as a byte array, and later loads, like the damaged values below,
        // depend on that form.
        QVERIFY(defaults.stored.value(QStringLiteral("norvash.modelConfiguration.v1")).typeId() ==
                QMetaType::QByteArray);
        QCOMPARE(ModelConfiguration::load(defaults), configuration);

        // Valid JSON with an unknown provider and bytes that are no JSON end the same way: the
        // default configuration replaces the one saved before.
        defaults.setValue(QStringLiteral("norvash.modelConfiguration.v1"), QByteArray(R"({"provider":"x"})"));
        QCOMPARE(ModelConfiguration::load(defaults), ModelConfiguration{});
        defaults.setValue(QStringLiteral("norvash.modelConfiguration.v1"), QByteArray("not json"));
        QCOMPARE(ModelConfiguration::load(defaults), ModelConfiguration{});
    }

    // Raw values are what stored configurations contain, so renaming one would make saved data
    // undecodable. The order of the providers is fixed here as well.
    void enumerationsKeepTheirRawValues() {
        QStringList providers;
        for (ModelProvider provider : ModelOptions::allProviders()) {
            providers.append(ModelOptions::rawValue(provider));
            QCOMPARE(ModelOptions::providerFromRaw(providers.last()), provider);
        }
        QCOMPARE(providers, (QStringList{"compatible", "openAI", "deepSeek", "qwen", "openRouter", "ollama"}));
        QCOMPARE(ModelOptions::effortFromRaw(QStringLiteral("xhigh")), ReasoningEffort::xhigh);
        // Only the raw value is accepted, not a word from the title "Extra high".
        QCOMPARE(ModelOptions::effortFromRaw(QStringLiteral("extra")), std::nullopt);
        QCOMPARE(ModelOptions::title(ReasoningEffort::xhigh), QStringLiteral("Extra high"));
        QCOMPARE(errorDescription(ModelError::modelLimit), QStringLiteral("You can save up to 64 models."));
    }
};

QUILLFEN_TEST(ModelConfigurationTest)
#include "ModelConfigurationTest.moc"
