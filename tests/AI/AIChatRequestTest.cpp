/*
 * Checks how a model configuration, materials, earlier turns and a question become one chat
 * request, without opening a connection. A test calls AIChatRequest::build(), then either reads
 * the JSON back through bodyOf() and messagesOf() or compares the refusal through errorCode(). The
 * helpers at the top repeat the expected framing and token arithmetic on their own, so a change to
 * either in the builder shows up as a mismatch. The later tests push the size and context limits
 * to their edges and compare the generation keys of the providers.
 */
#include "AI/AIChatRequest.h"
#include "Support/TestRegistry.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>

// Lets a data row carry a function that edits the configuration. The type contains no comma, so it
// passes through the macro as one argument.
Q_DECLARE_METATYPE(std::function<void(ModelConfiguration&)>)

namespace {

using Change = std::function<void(ModelConfiguration&)>;

// A configuration that passes the checks, with the rest at its defaults. The spaces and line break
// around the model name are deliberate: the body must carry "test-model".
ModelConfiguration configuration() {
    ModelConfiguration c;
    c.baseURL = QStringLiteral("https://api.example.org/v1");
    c.model = QStringLiteral("  test-model \n");
    return c;
}

ConversationMaterial textMaterial(const QString& title, const QString& text) {
    ConversationMaterial material;
    // The id is random and does not appear in the expected messages, which show the title, the
    // source and the text.
    material.id = QUuid::createUuid();
    material.title = title;
    material.source = QStringLiteral("Editor");
    material.text = text;
    return material;
}

// Encodes a small picture as JPEG, so that finding a PNG in the request proves a conversion took
// place. If Qt has no JPEG writer, save() fails, the bytes stay empty and the image tests fail
// with them.
QByteArray jpegBytes() {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The text stays empty, which is why the expected frame of an image has an empty body. Other bytes
// can be passed to test oversized or undecodable data.
ConversationMaterial imageMaterial(const QString& title, const QByteArray& bytes = jpegBytes()) {
    ConversationMaterial material;
    material.id = QUuid::createUuid();
    material.title = title;
    material.source = QStringLiteral("Viewer");
    material.imageData = bytes;
    return material;
}

// Oldest turn first, with questions q1, q2 and so on, so a test can tell from the text which turns
// were kept. The answers are plain ASCII, so answerSize is their length in bytes too.
QList<ChatTurn> turns(int count, qsizetype answerSize = 5) {
    QList<ChatTurn> history;
    for (int i = 1; i <= count; ++i) {
        history.append({QUuid::createUuid(), QStringLiteral("q%1").arg(i), QString(answerSize, QLatin1Char('a'))});
    }
    return history;
}

// The title and source must come in already quoted. The three values are filled in by one arg()
// call, so a "%1" inside a value would not be replaced again. An empty body leaves one empty line
// between the tags.
QString block(const QString& quotedTitle, const QString& quotedSource, const QString& body) {
    return QStringLiteral("\n<material title=%1 source=%2>\n%3\n</material>\n").arg(quotedTitle, quotedSource, body);
}

// A refused request gives an empty object, so the comparisons that follow fail with a message
// where dereferencing a missing value would not.
QJsonObject bodyOf(const ModelResult<AIChatRequest>& request) {
    return request ? QJsonDocument::fromJson(request->body).object() : QJsonObject();
}

QJsonArray messagesOf(const ModelResult<AIChatRequest>& request) {
    return bodyOf(request).value(QLatin1String("messages")).toArray();
}

QJsonObject message(const QString& role, const QJsonValue& content) {
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

// One token for every three UTF-8 bytes, rounded up: "qN" has 2 bytes and costs (2 + 2) / 3 = 1,
// and 400 letters cost 402 / 3 = 134. The tests add 8 per message on top.
qint64 estimate(const QString& text) {
    return (text.toUtf8().size() + 2) / 3;
}

// Gives nullopt for a request that was built, which equals no error code, and otherwise an int
// that a failed comparison can print.
std::optional<int> errorCode(const ModelResult<AIChatRequest>& request) {
    return request.error() ? std::optional(int(*request.error())) : std::nullopt;
}

} // namespace

// Needs no init() or cleanup(), since the tests build their own configuration and share no state.
class AIChatRequestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstQuestionCarriesSystemTextAndQuestion() {
        // The key's trailing line break is trimmed away and not refused, as the comparison with
        // "sk-1" shows.
        const auto request =
            AIChatRequest::build(configuration(), QStringLiteral("sk-1\n"), {}, {}, QStringLiteral("What is this?"));
        QVERIFY(request.ok());
        QCOMPARE(request->url, QUrl(QStringLiteral("https://api.example.org/v1/chat/completions")));
        QCOMPARE(request->key, QByteArray("sk-1"));
        const QJsonObject body = bodyOf(request);
        // keys() comes back sorted, so the expected list is alphabetical. An exact match also
        // shows that generation settings left unset add no keys.
        QCOMPARE(body.keys(), (QStringList{"messages", "model", "stream"}));
        QCOMPARE(body.value(QLatin1String("model")).toString(), QStringLiteral("test-model"));
        QCOMPARE(body.value(QLatin1String("stream")), QJsonValue(false));
        QCOMPARE(messagesOf(request), (QJsonArray{message("system", AIChatRequest::systemText),
                                                  message("user", QStringLiteral("\nQuestion:\nWhat is this?"))}));
        // Pins the length of the fixed text, so that an edit to it does not go unnoticed: it is
        // sent with each request and counts towards the context budget.
        QCOMPARE(AIChatRequest::systemText.size(), 208);

        const QNetworkRequest network = request->networkRequest();
        QCOMPARE(network.rawHeader("Authorization"), QByteArray("Bearer sk-1"));
        QCOMPARE(network.rawHeader("Content-Type"), QByteArray("application/json"));
        // A key of spaces is no key.
        const auto keyless = AIChatRequest::build(configuration(), QStringLiteral("   "), {}, {}, QStringLiteral("q"));
        QVERIFY(!keyless->networkRequest().hasRawHeader("Authorization"));
    }

    void responseInstructionsFollowTheSystemText() {
        ModelConfiguration c = configuration();
        // Unlike the model name and the key, the instructions keep their outer spaces, as the
        // expected text shows.
        c.systemPrompt = QStringLiteral(" Be brief. ");
        const auto request = AIChatRequest::build(c, {}, {}, {}, QStringLiteral("q"));
        QCOMPARE(messagesOf(request).at(0).toObject().value(QLatin1String("content")).toString(),
                 AIChatRequest::systemText + QStringLiteral("\n\nResponse preferences:\n Be brief. "));
    }

    void materialsAreFramedAndImagesBecomePngParts() {
        ModelConfiguration c = configuration();
        c.supportsImages = true;
        const QList<ConversationMaterial> materials{textMaterial(QStringLiteral("Notes"), QStringLiteral(" a/b ")),
                                                    imageMaterial(QStringLiteral("Shot"))};
        const auto request = AIChatRequest::build(c, {}, materials, {}, QStringLiteral("Compare"));
        QVERIFY(request.ok());
        // With an image present the content becomes an array: one text part holding the frames of
        // all materials and the question, followed by the image parts.
        const QJsonArray content = messagesOf(request).at(1).toObject().value(QLatin1String("content")).toArray();
        QCOMPARE(content.size(), 2);
        // The image keeps its place among the frames, with an empty body, so the model can read
        // its title and source although the pixels travel in a separate part.
        QCOMPARE(content.at(0).toObject(),
                 (QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                              {QStringLiteral("text"), block("\"Notes\"", "\"Editor\"", QStringLiteral(" a/b ")) +
                                                           block("\"Shot\"", "\"Viewer\"", QString()) +
                                                           QStringLiteral("\nQuestion:\nCompare")}}));
        const QJsonObject image = content.at(1).toObject();
        QCOMPARE(image.value(QLatin1String("type")).toString(), QStringLiteral("image_url"));
        const QString url = image.value(QLatin1String("image_url")).toObject().value(QLatin1String("url")).toString();
        QVERIFY(url.startsWith(QLatin1String("data:image/png;base64,")));
        // The prefix checked above is 22 characters long, and what follows is the Base64 data.
        const QByteArray png = QByteArray::fromBase64(url.mid(22).toLatin1());
        QVERIFY(png.startsWith("\x89PNG"));
        // The picture is sent in its own size, 4 by 3, and only its format changes.
        QCOMPARE(QImage::fromData(png).size(), QSize(4, 3));
        // The "/" is sent unescaped, and the size limits are counted on these bytes.
        QVERIFY(request->body.contains(" a/b "));
    }

    void titlesAreQuotedOnTheirLines() {
        // A title stands inside quotes on the opening line of its frame. Were a quote or line
        // break left as it is, the title could end the attribute early and pass for markup or
        // content.
        QCOMPARE(AIChatRequest::quoted(QStringLiteral("say \"hi\"\nit's a\\b\t\r")),
                 QStringLiteral("\"say \\\"hi\\\"\\nit\\'s a\\\\b\\t\\r\""));
        QCOMPARE(AIChatRequest::quoted(QString(QChar(0)) + QChar(0x07) + QStringLiteral("é")),
                 QStringLiteral("\"\\0\\u{7}é\""));
    }

    void materialLimitsAreCheckedBeforeSending_data() {
        QTest::addColumn<QList<ConversationMaterial>>("materials");
        QTest::addColumn<bool>("supportsImages");
        QTest::addColumn<int>("expected");
        // Texts of one letter keep the total size tiny, so the number of materials is the only
        // thing that can be refused here.
        QList<ConversationMaterial> twentyOne;
        for (int i = 0; i < 21; ++i) {
            twentyOne.append(textMaterial(QStringLiteral("t"), QStringLiteral("x")));
        }
        // One more than fiveImagesPass sends, so the two tests together fix the limit between five
        // and six.
        QList<ConversationMaterial> sixImages;
        for (int i = 0; i < 6; ++i) {
            sixImages.append(imageMaterial(QStringLiteral("i")));
        }
        QTest::newRow("image on a text model")
            << QList{imageMaterial(QStringLiteral("i"))} << false << int(ModelError::imagesUnsupported);
        QTest::newRow("six images") << sixImages << true << int(ModelError::tooLarge);
        QTest::newRow("21 texts") << twentyOne << true << int(ModelError::tooLarge);
        // 8 MiB are 8,388,608 bytes, and this is one more. The bytes are no picture either, yet
        // the error is tooLarge and not the one for undecodable data, so the size is checked
        // before decoding.
        QTest::newRow("image over 8 MiB")
            << QList{imageMaterial(QStringLiteral("i"), QByteArray(8388609, 'x'))} << true << int(ModelError::tooLarge);
        QTest::newRow("undecodable image") << QList{imageMaterial(QStringLiteral("i"), QByteArray("not an image"))}
                                           << true << int(ModelError::invalidResponse);
        // The limit counts the frame as well. The text is 50 bytes under it, but the frame with
        // this title and source adds 51, which makes 200,001.
        QTest::newRow("text over 200,000 bytes")
            << QList{textMaterial(QStringLiteral("t"), QString(199950, QLatin1Char('x')))} << true
            << int(ModelError::tooLarge);
    }

    void materialLimitsAreCheckedBeforeSending() {
        QFETCH(QList<ConversationMaterial>, materials);
        QFETCH(bool, supportsImages);
        QFETCH(int, expected);
        ModelConfiguration c = configuration();
        c.supportsImages = supportsImages;
        // The rows differ in their materials and in the image switch; the configuration and the
        // question are otherwise valid, so the error must come from the materials.
        QCOMPARE(errorCode(AIChatRequest::build(c, {}, materials, {}, QStringLiteral("q"))), expected);
    }

    void fiveImagesPass() {
        ModelConfiguration c = configuration();
        c.supportsImages = true;
        QList<ConversationMaterial> five;
        for (int i = 0; i < 5; ++i) {
            five.append(imageMaterial(QStringLiteral("i")));
        }
        const auto request = AIChatRequest::build(c, {}, five, {}, QStringLiteral("q"));
        QVERIFY(request.ok());
        // Six parts: the text part with the frames and the question, then the five images.
        QCOMPARE(messagesOf(request).at(1).toObject().value(QLatin1String("content")).toArray().size(), 6);
    }

    void historyZeroSendsMaterialsWithTheCurrentQuestion() {
        ModelConfiguration c = configuration();
        // Five turns are handed over and none is sent. The materials then have no earlier turn to
        // sit on and go with the current question.
        c.historyTurns = 0;
        const auto request = AIChatRequest::build(c, {}, {textMaterial(QStringLiteral("T"), QStringLiteral("body"))},
                                                  turns(5), QStringLiteral("now"));
        QCOMPARE(messagesOf(request).size(), 2);
        QCOMPARE(
            messagesOf(request).at(1).toObject(),
            message("user", block("\"T\"", "\"Editor\"", QStringLiteral("body")) + QStringLiteral("\nQuestion:\nnow")));
    }

    void laterTurnsCarryMaterialsOnTheOldestSentTurn() {
        ModelConfiguration c = configuration();
        // Two of the three turns are sent, so q1 drops out and q2 becomes the oldest.
        c.historyTurns = 2;
        const QList<ChatTurn> history = turns(3);
        const auto request = AIChatRequest::build(c, {}, {textMaterial(QStringLiteral("T"), QStringLiteral("b"))},
                                                  history, QStringLiteral("now"));
        // The frames and the "Question:" heading appear once, on the first user message sent. The
        // later questions, q3 and the current one, go out as bare text, so the materials are not
        // paid for again on each turn.
        const QString materials = block("\"T\"", "\"Editor\"", QStringLiteral("b")) + QStringLiteral("\nQuestion:\n");
        QCOMPARE(messagesOf(request),
                 (QJsonArray{message("system", AIChatRequest::systemText), message("user", materials + "q2"),
                             message("assistant", history.at(1).answer), message("user", QStringLiteral("q3")),
                             message("assistant", history.at(2).answer), message("user", QStringLiteral("now"))}));
    }

    void contextBudgetDropsOldestTurnsThenRefuses() {
        // The system text, the first question with its heading, and 400 bytes of answer per turn.
        const QString question = QStringLiteral("now");
        const qint64 system = 8 + estimate(AIChatRequest::systemText);
        // What one more turn adds: 8 + 1 for its question and 8 + 134 for its answer, 151 in all.
        // The heading is not counted, as it moves to whichever turn is the oldest.
        const qint64 turnCost = 8 + estimate(QStringLiteral("qN")) + 8 + estimate(QString(400, QLatin1Char('a')));
        // The list with q3 alone. Its question carries the heading and has 13 bytes, hence 5
        // tokens; the current question is bare and costs 1.
        const qint64 oneTurn = system + 8 + estimate(QStringLiteral("\nQuestion:\nq3")) + 8 +
                               estimate(QString(400, 'a')) + 8 + estimate(question);
        ModelConfiguration c = configuration();
        c.maxOutputTokens = 100;
        // The reserve of 100 for the answer is set aside first. What remains is one token short of
        // a second turn, so q1 and q2 are dropped and q3 stays.
        c.contextTokens = oneTurn + 100 + turnCost - 1;
        const QList<ChatTurn> history = turns(3, 400);
        auto request = AIChatRequest::build(c, {}, {}, history, question);
        QVERIFY(request.ok());
        QCOMPARE(messagesOf(request),
                 (QJsonArray{message("system", AIChatRequest::systemText),
                             message("user", QStringLiteral("\nQuestion:\nq3")),
                             message("assistant", history.at(2).answer), message("user", question)}));

        // Equal to the budget passes; one token more does not, once no turn is left to drop.
        const QString longQuestion(900, QLatin1Char('x'));
        // Without earlier turns the current question gets the heading itself: 11 + 900 bytes make
        // 304 tokens, plus 8 for the message.
        const qint64 bare = system + 8 + estimate(QStringLiteral("\nQuestion:\n") + longQuestion);
        // Leaves exactly the bare cost beside the reserve of 100, so the request passes with its
        // two messages once all three turns are gone.
        c.contextTokens = bare + 100;
        QCOMPARE(messagesOf(AIChatRequest::build(c, {}, {}, history, longQuestion)).size(), 2);
        // Lowering the budget and the reserve by one together leaves the same room, so this still
        // passes.
        c.contextTokens = bare + 99;
        c.maxOutputTokens = 99;
        QCOMPARE(messagesOf(AIChatRequest::build(c, {}, {}, history, longQuestion)).size(), 2);
        // Now the reserve alone grows by one, and the same question no longer fits. With no turn
        // left to drop, the build is refused.
        c.maxOutputTokens = 100;
        QCOMPARE(errorCode(AIChatRequest::build(c, {}, {}, history, longQuestion)), int(ModelError::contextExceeded));
    }

    void reserveWithoutOutputLimitIsAQuarterOfTheBudget() {
        // 8,192 tokens reserve 2,048 for the answer: a list of 6,144 fits exactly, 6,145 does not.
        const qint64 system = 8 + estimate(AIChatRequest::systemText);
        // Solves the estimate for the longest question: what is left after the system message and
        // the 8 tokens of the user message, times 3 bytes, less the 11 bytes of the heading. One
        // byte more starts a new token.
        const qsizetype fits = (6144 - system - 8) * 3 - 11;
        ModelConfiguration c = configuration();
        c.contextTokens = 8192;
        QVERIFY(AIChatRequest::build(c, {}, {}, {}, QString(fits, QLatin1Char('x'))).ok());
        QCOMPARE(errorCode(AIChatRequest::build(c, {}, {}, {}, QString(fits + 1, QLatin1Char('x')))),
                 int(ModelError::contextExceeded));
    }

    void oversizedMessagesDropOldestTurns() {
        // Each answer has 6 million bytes. Three turns make about 18 million and are too many,
        // while two with about 12 million pass.
        const QList<ChatTurn> history = turns(3, 6000000);
        const auto request = AIChatRequest::build(configuration(), {}, {}, history, QStringLiteral("now"));
        QVERIFY(request.ok());
        // The system text, two turns of two messages each, and the current question. That q2 comes
        // first shows the oldest turn was the one dropped.
        QCOMPARE(messagesOf(request).size(), 6);
        QCOMPARE(messagesOf(request).at(1).toObject().value(QLatin1String("content")).toString(),
                 QStringLiteral("\nQuestion:\nq2"));
        // Here there is no turn to drop, and the question alone is one byte over 200,000, so the
        // request is refused.
        QCOMPARE(errorCode(AIChatRequest::build(configuration(), {}, {}, {}, QString(200001, 'x'))),
                 int(ModelError::tooLarge));
    }

    void checksRunBeforeTheAddressAndTheKey() {
        ModelConfiguration c = configuration();
        // Two faults at once: plain http to a name and a time-out out of range. The error returned
        // tells which check runs first.
        c.baseURL = QStringLiteral("http://example.org");
        c.timeoutSeconds = 5;
        QCOMPARE(errorCode(AIChatRequest::build(c, {}, {}, {}, QStringLiteral("q"))),
                 int(ModelError::invalidParameters));
        // With the time-out mended, the fault in the address comes to light.
        c.timeoutSeconds = 60;
        QCOMPARE(errorCode(AIChatRequest::build(c, {}, {}, {}, QStringLiteral("q"))),
                 int(ModelError::invalidConfiguration));
        // A line break inside the key would inject a header.
        QCOMPARE(errorCode(AIChatRequest::build(configuration(), QStringLiteral("sk-1\r\nX-Injected: 1"), {}, {},
                                                QStringLiteral("q"))),
                 int(ModelError::keyHasControlCharacters));
    }

    // A row starts from the default configuration and changes a few fields. QJsonObject writes its
    // keys in alphabetical order, so the expected strings have to list them that way, whatever
    // order the builder adds them in.
    void generationKeysFollowTheProvider_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QByteArray>("expected");
        // The same limit goes out under another name depending on the provider:
        // max_completion_tokens here, max_tokens in the next row.
        QTest::newRow("openAI output") << Change([](auto& c) {
            c.provider = ModelProvider::openAI;
            c.maxOutputTokens = 300;
        }) << QByteArray("{\"max_completion_tokens\":300}");
        QTest::newRow("ollama output") << Change([](auto& c) {
            c.provider = ModelProvider::ollama;
            c.maxOutputTokens = 300;
        }) << QByteArray("{\"max_tokens\":300}");
        // No provider is set, so the default one applies. Thinking without a chosen effort is sent
        // as "medium", and the temperature is left out.
        QTest::newRow("compatible enabled") << Change([](auto& c) {
            c.thinking = ThinkingMode::enabled;
            c.temperature = 0.5;
        }) << QByteArray("{\"reasoning_effort\":\"medium\"}");
        // The reverse case: the effort "high" gives way to "none", and the temperature is sent
        // again.
        QTest::newRow("compatible disabled") << Change([](auto& c) {
            c.thinking = ThinkingMode::disabled;
            c.temperature = 0.5;
            c.reasoningEffort = ReasoningEffort::high;
        }) << QByteArray("{\"reasoning_effort\":\"none\",\"temperature\":0.5}");
        // This provider takes one nested object, in which a budget appears as max_tokens and an
        // effort, in the next row, as effort.
        QTest::newRow("openRouter budget") << Change([](auto& c) {
            c.provider = ModelProvider::openRouter;
            c.thinking = ThinkingMode::enabled;
            c.thinkingBudget = 2048;
        }) << QByteArray("{\"reasoning\":{\"enabled\":true,\"max_tokens\":2048}}");
        QTest::newRow("openRouter effort") << Change([](auto& c) {
            c.provider = ModelProvider::openRouter;
            c.thinking = ThinkingMode::enabled;
            c.reasoningEffort = ReasoningEffort::low;
        }) << QByteArray("{\"reasoning\":{\"effort\":\"low\",\"enabled\":true}}");
        // Switching thinking off also drops the budget, although it is still set in the
        // configuration.
        QTest::newRow("openRouter disabled") << Change([](auto& c) {
            c.provider = ModelProvider::openRouter;
            c.thinking = ThinkingMode::disabled;
            c.thinkingBudget = 2048;
        }) << QByteArray("{\"reasoning\":{\"enabled\":false}}");
        QTest::newRow("qwen budget") << Change([](auto& c) {
            c.provider = ModelProvider::qwen;
            c.thinking = ThinkingMode::enabled;
            c.thinkingBudget = 2048;
        }) << QByteArray("{\"enable_thinking\":true,\"thinking_budget\":2048}");
        // The switch is sent explicitly as false, and top_p goes along, since it is not held back
        // while thinking is off.
        QTest::newRow("qwen disabled") << Change([](auto& c) {
            c.provider = ModelProvider::qwen;
            c.thinking = ThinkingMode::disabled;
            c.topP = 0.9;
        }) << QByteArray("{\"enable_thinking\":false,\"top_p\":0.9}");
        QTest::newRow("deepSeek enabled") << Change([](auto& c) {
            c.provider = ModelProvider::deepSeek;
            c.thinking = ThinkingMode::enabled;
            c.reasoningEffort = ReasoningEffort::max;
        }) << QByteArray("{\"reasoning_effort\":\"max\",\"thinking\":{\"type\":\"enabled\"}}");
        // The effort "max" from the row above is set here too, but is left out once thinking is
        // disabled.
        QTest::newRow("deepSeek disabled") << Change([](auto& c) {
            c.provider = ModelProvider::deepSeek;
            c.thinking = ThinkingMode::disabled;
            c.reasoningEffort = ReasoningEffort::max;
        }) << QByteArray("{\"thinking\":{\"type\":\"disabled\"}}");
        // The thinking mode stays at its default, so the effort and the budget are ignored even
        // though both are set. The penalties do not depend on it and are sent, including the
        // negative one.
        QTest::newRow("service default sends no thinking") << Change([](auto& c) {
            c.provider = ModelProvider::qwen;
            c.reasoningEffort = ReasoningEffort::high;
            c.thinkingBudget = 100;
            c.presencePenalty = -1.5;
            c.frequencyPenalty = 1;
        }) << QByteArray("{\"frequency_penalty\":1,\"presence_penalty\":-1.5}");
        // Stop sequences are entered one per line, and the empty line in the middle yields no
        // entry. A negative seed is passed on as it is.
        QTest::newRow("seed and stops") << Change([](auto& c) {
            c.seed = -7;
            c.stopSequences = QStringLiteral("END\n\n###");
        }) << QByteArray("{\"seed\":-7,\"stop\":[\"END\",\"###\"]}");
    }

    void generationKeysFollowTheProvider() {
        QFETCH(Change, change);
        QFETCH(QByteArray, expected);
        ModelConfiguration c = configuration();
        change(c);
        const ModelResult<QJsonObject> keys = c.generationParameters();
        QVERIFY(keys.ok());
        // Compared as compact text, which also pins how numbers are written, for example 1 and not
        // 1.0.
        QCOMPARE(QJsonDocument(*keys).toJson(QJsonDocument::Compact), expected);
        // The body carries them beside the three fixed keys.
        QJsonObject body = bodyOf(AIChatRequest::build(c, {}, {}, {}, QStringLiteral("q")));
        // Once the keys common to all requests are taken out, the rest must equal the generation
        // keys, so none was lost, renamed or added on the way into the body.
        for (const QString& fixed : {QStringLiteral("model"), QStringLiteral("messages"), QStringLiteral("stream")}) {
            body.remove(fixed);
        }
        QCOMPARE(body, *keys);
    }
};

// Registers the class with the shared runner; the moc output is included below because the
// Q_OBJECT class is defined in this source file.
QUILLFEN_TEST(AIChatRequestTest)
#include "AIChatRequestTest.moc"
