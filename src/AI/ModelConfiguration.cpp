/*
 * Converts a chat model's settings to and from stored JSON and checks them before a request is
 * built. On loading, small readers share one success flag, so a single value of the wrong kind
 * discards the whole set and load() falls back to the defaults. Decoding looks at kinds only:
 * ranges and combinations are left to validateGeneration() and the address to endpoint(), so a
 * configuration that loads can still be refused there. Neither check alters the stored members.
 */
#include "AI/ModelConfiguration.h"

#include "Platform/UserDefaults.h"

#include <QJsonDocument>
#include <cmath>

namespace {

// The first range takes in LF, VT, FF and CR; the rest are NEL and the Unicode line and paragraph
// separators.
bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// An empty optional passes, because an unset option has nothing to refuse. Both bounds are
// inclusive.
bool inRange(const std::optional<qint64>& value, qint64 low, qint64 high) {
    return !value || (*value >= low && *value <= high);
}

bool inRange(const std::optional<double>& value, double low, double high) {
    return !value || (std::isfinite(*value) && *value >= low && *value <= high);
}

// The parts of the address as typed: QUrl folds the case of scheme and host, and the checks
// are made on the text before that.
struct RawAuthority {
    QString scheme;
    QString host;
    // Set by any '@' in the authority, even with nothing before it, where QUrl::userInfo() would
    // be empty.
    bool hasUserInfo = false;
};

RawAuthority rawAuthority(const QString& text) {
    RawAuthority raw;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    raw.scheme = colon < 0 ? QString() : text.left(colon);
    const qsizetype start = text.indexOf(QLatin1String("//"));
    if (start < 0) {
        return raw;
    }
    qsizetype end = start + 2;
    // Stopping at the first '/', '?' or '#' keeps an '@' or ':' in the path from being read as
    // user info or a port.
    while (end < text.size() && text.at(end) != QLatin1Char('/') && text.at(end) != QLatin1Char('?') &&
           text.at(end) != QLatin1Char('#')) {
        ++end;
    }
    QString authority = text.mid(start + 2, end - start - 2);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    raw.hasUserInfo = at >= 0;
    authority = authority.mid(at + 1);
    // An IPv6 literal contains colons itself, so its end is found by the bracket; cutting at the
    // last colon would be right only when a port follows.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        raw.host = close < 0 ? authority : authority.left(close + 1);
    } else {
        const qsizetype portColon = authority.lastIndexOf(QLatin1Char(':'));
        raw.host = portColon < 0 ? authority : authority.left(portColon);
    }
    return raw;
}

// Missing and null both mean unset and leave the flag alone. A number must be whole: 3.0 gives 3,
// while 3.5 or "3" clears the flag.
std::optional<qint64> integerValue(const QJsonValue& value, bool& ok) {
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9.3e18) {
        ok = false;
        return std::nullopt;
    }
    // Asking the JSON value again keeps integers above 2^53 exact, such as a large seed, which the
    // double used for the checks would round.
    return value.toInteger(qint64(number));
}

std::optional<double> doubleValue(const QJsonValue& value, bool& ok) {
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        ok = false;
        return std::nullopt;
    }
    return value.toDouble();
}

// A missing or null value leaves the field as it was, so the default set by the caller survives.
void readString(const QJsonValue& value, QString& field, bool& ok) {
    if (value.isString()) {
        field = value.toString();
    } else if (!value.isUndefined() && !value.isNull()) {
        ok = false;
    }
}

// The parser is passed in as a function pointer, so one template serves all three enums. An
// unknown name clears the flag just as a non-string does.
template <typename Enum>
void readEnum(const QJsonValue& value, Enum& field, std::optional<Enum> (*fromRaw)(const QString&), bool& ok) {
    if (value.isUndefined() || value.isNull()) {
        return;
    }
    const std::optional<Enum> parsed = value.isString() ? fromRaw(value.toString()) : std::nullopt;
    if (parsed) {
        field = *parsed;
    } else {
        ok = false;
    }
}

} // namespace

// Collects characters until a break. "END\r\n\nstop" gives "END" and "stop": the pieces between
// consecutive breaks are empty and are skipped.
QStringList ModelConfiguration::stops() const {
    QStringList pieces;
    QString current;
    for (const QChar c : stopSequences) {
        if (isLineBreak(c)) {
            if (!current.isEmpty()) {
                pieces.append(current);
            }
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last line usually has no break after it, so it is added here.
    if (!current.isEmpty()) {
        pieces.append(current);
    }
    return pieces;
}

ModelResult<QUrl> ModelConfiguration::endpoint() const {
    if (model.trimmed().isEmpty()) {
        return ModelError::invalidConfiguration;
    }
    const QString text = baseURL.trimmed();
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        return ModelError::invalidConfiguration;
    }
    // QUrl has shown that the address parses; the raw parts then decide on scheme, host and user
    // info.
    const RawAuthority raw = rawAuthority(text);
    if (raw.hasUserInfo || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()) {
        return ModelError::invalidConfiguration;
    }
    static const QStringList localHosts{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("[::1]"), QStringLiteral("::1")};
    // The comparison is case-sensitive on the typed text, so "HTTPS" or "LOCALHOST" is refused
    // although QUrl would fold them.
    const bool secure = raw.scheme == QLatin1String("https");
    const bool local = raw.scheme == QLatin1String("http") && localHosts.contains(raw.host);
    if (!secure && !local) {
        return ModelError::invalidConfiguration;
    }
    // Outer slashes are stripped so that the parts join with exactly one: "/v1/" becomes "v1",
    // then "/v1/chat/completions". An empty path gives "/chat/completions".
    QString path = url.path(QUrl::FullyEncoded);
    while (path.startsWith(QLatin1Char('/'))) {
        path.remove(0, 1);
    }
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const QLatin1String suffix("chat/completions");
    // A path that already ends in the suffix is kept, so pasting the full address does not append
    // it twice.
    if (!path.endsWith(suffix)) {
        path = path.isEmpty() ? QString(suffix) : path + QLatin1Char('/') + suffix;
    }
    // The path was read percent-encoded, so it is set in tolerant mode; decoded mode, the default,
    // would turn an existing "%20" into "%2520".
    url.setPath(QLatin1Char('/') + path, QUrl::TolerantMode);
    if (!url.isValid()) {
        return ModelError::invalidConfiguration;
    }
    return url;
}

// The first failing check decides the error, so a value out of range is reported before a conflict
// between the output limit and the context budget.
std::optional<ModelError> ModelConfiguration::validateGeneration() const {
    const bool ranges = inRange(maxOutputTokens, 1, 2'000'000) && inRange(contextTokens, 256, 2'000'000) &&
                        inRange(historyTurns, 0, 1000) && inRange(thinkingBudget, 1, 2'000'000) &&
                        inRange(temperature, 0.0, 2.0) && inRange(topP, 0.0, 1.0) &&
                        inRange(presencePenalty, -2.0, 2.0) && inRange(frequencyPenalty, -2.0, 2.0) &&
                        timeoutSeconds >= 10 && timeoutSeconds <= 900;
    if (!ranges) {
        return ModelError::invalidParameters;
    }
    const QStringList pieces = stops();
    if (pieces.size() > 4) {
        return ModelError::invalidParameters;
    }
    for (const QString& piece : pieces) {
        // Limits are counted in UTF-8 bytes, not characters: 600 letters "é" take 1200 bytes and
        // are refused.
        if (piece.toUtf8().size() > 1024) {
            return ModelError::invalidParameters;
        }
    }
    if (systemPrompt.toUtf8().size() > 32'000) {
        return ModelError::invalidParameters;
    }
    // Equality is refused too, as it would leave no room for input: 4096 of 4096 fails, 4095
    // passes. The comparison needs both values.
    if (maxOutputTokens && contextTokens && *maxOutputTokens >= *contextTokens) {
        return ModelError::contextExceeded;
    }
    // A budget kept while thinking is off or left to the service does not block the configuration,
    // though its range was checked above. Once thinking is enabled, budget and effort exclude each
    // other.
    if (thinkingBudget && thinking == ThinkingMode::enabled) {
        if (!ModelOptions::supportsThinkingBudget(provider) || reasoningEffort != ReasoningEffort::serviceDefault) {
            return ModelError::invalidParameters;
        }
        // For this provider the budget must stay below the output limit: 2000 against 2000 is
        // refused.
        if (provider == ModelProvider::openRouter && maxOutputTokens && *thinkingBudget >= *maxOutputTokens) {
            return ModelError::invalidParameters;
        }
    }
    return std::nullopt;
}

QJsonObject ModelConfiguration::toJson() const {
    QJsonObject object{
        {QLatin1String("baseURL"), baseURL},
        {QLatin1String("model"), model},
        {QLatin1String("supportsImages"), supportsImages},
        {QLatin1String("provider"), ModelOptions::rawValue(provider)},
        {QLatin1String("thinking"), ModelOptions::rawValue(thinking)},
        {QLatin1String("reasoningEffort"), ModelOptions::rawValue(reasoningEffort)},
        {QLatin1String("stopSequences"), stopSequences},
        {QLatin1String("systemPrompt"), systemPrompt},
        {QLatin1String("timeoutSeconds"), timeoutSeconds},
    };
    // Unset options are left out instead of written as null; fromJson() reads a missing key as
    // unset, so the state survives a round trip.
    const auto putInteger = [&object](const char* key, const std::optional<qint64>& value) {
        if (value) {
            object.insert(QLatin1String(key), *value);
        }
    };
    const auto putDouble = [&object](const char* key, const std::optional<double>& value) {
        if (value) {
            object.insert(QLatin1String(key), *value);
        }
    };
    putInteger("thinkingBudget", thinkingBudget);
    putInteger("maxOutputTokens", maxOutputTokens);
    putInteger("contextTokens", contextTokens);
    putInteger("historyTurns", historyTurns);
    putDouble("temperature", temperature);
    putDouble("topP", topP);
    putDouble("presencePenalty", presencePenalty);
    putDouble("frequencyPenalty", frequencyPenalty);
    putInteger("seed", seed);
    return object;
}

std::optional<ModelConfiguration> ModelConfiguration::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto at = [&object](const char* key) { return object.value(QLatin1String(key)); };
    // Reading goes on after a failure; the flag is never set back to true and is tested once at
    // the end.
    bool ok = true;
    ModelConfiguration c;
    readString(at("baseURL"), c.baseURL, ok);
    readString(at("model"), c.model, ok);
    const QJsonValue images = at("supportsImages");
    if (images.isBool()) {
        c.supportsImages = images.toBool();
    } else if (!images.isUndefined() && !images.isNull()) {
        ok = false;
    }
    readEnum(at("provider"), c.provider, &ModelOptions::providerFromRaw, ok);
    readEnum(at("thinking"), c.thinking, &ModelOptions::thinkingFromRaw, ok);
    readEnum(at("reasoningEffort"), c.reasoningEffort, &ModelOptions::effortFromRaw, ok);
    c.thinkingBudget = integerValue(at("thinkingBudget"), ok);
    c.maxOutputTokens = integerValue(at("maxOutputTokens"), ok);
    c.contextTokens = integerValue(at("contextTokens"), ok);
    c.historyTurns = integerValue(at("historyTurns"), ok);
    c.temperature = doubleValue(at("temperature"), ok);
    c.topP = doubleValue(at("topP"), ok);
    c.presencePenalty = doubleValue(at("presencePenalty"), ok);
    c.frequencyPenalty = doubleValue(at("frequencyPenalty"), ok);
    c.seed = integerValue(at("seed"), ok);
    readString(at("stopSequences"), c.stopSequences, ok);
    readString(at("systemPrompt"), c.systemPrompt, ok);
    // The timeout is not optional, so a missing one takes the same 180 seconds as the member's
    // initializer.
    c.timeoutSeconds = integerValue(at("timeoutSeconds"), ok).value_or(180);
    if (!ok) {
        return std::nullopt;
    }
    return c;
}

void ModelConfiguration::save(UserDefaults& defaults) const {
    defaults.setValue(QString(defaultsKey), QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

ModelConfiguration ModelConfiguration::load(const UserDefaults& defaults) {
    const std::optional<QByteArray> data = defaults.data(QString(defaultsKey));
    if (!data) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError) {
        return {};
    }
    // A top-level array yields an empty object here, which decodes to the defaults because every
    // key is optional.
    return fromJson(document.object()).value_or(ModelConfiguration{});
}
