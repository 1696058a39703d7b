/*
 * Describes what a request would share, derived from a model configuration, and converts that
 * description to and from JSON. Addresses are normalised when a scope is made, because grants are
 * later compared by the exact endpoint text.
 */
#include "AI/AISharingScope.h"

#include <cmath>

ModelResult<AISharingScope> AISharingScope::make(const ModelConfiguration& configuration, bool includesImages) {
    ModelResult<QUrl> endpoint = configuration.endpoint();
    if (!endpoint) {
        return *endpoint.error();
    }
    // QUrl has already folded the case of scheme and host.
    QUrl url = endpoint.value();
    // A port is dropped only when it is the default of its own scheme: 443 goes for https but
    // stays for http. Setting -1 removes the port, so an address with the default written out and
    // one without it give the same text.
    if ((url.scheme() == QLatin1String("https") && url.port() == 443) ||
        (url.scheme() == QLatin1String("http") && url.port() == 80)) {
        url.setPort(-1);
    }
    // Any non-empty system prompt counts as response instructions, even one of spaces only.
    return AISharingScope{url.toString(QUrl::FullyEncoded), includesImages, !configuration.systemPrompt.isEmpty(),
                          configuration.historyTurns};
}

QJsonObject AISharingScope::toJson() const {
    QJsonObject object{{QLatin1String("endpoint"), endpoint},
                       {QLatin1String("includesImages"), includesImages},
                       {QLatin1String("includesResponsePreferences"), includesResponsePreferences}};
    // No limit is expressed by leaving the key out, which fromJson() reads back as none.
    if (historyTurnLimit) {
        object.insert(QLatin1String("historyTurnLimit"), *historyTurnLimit);
    }
    return object;
}

std::optional<AISharingScope> AISharingScope::fromJson(const QJsonValue& value) {
    // A value that is not an object becomes an empty one here and then fails the type checks
    // below.
    const QJsonObject object = value.toObject();
    const QJsonValue endpoint = object.value(QLatin1String("endpoint"));
    const QJsonValue images = object.value(QLatin1String("includesImages"));
    const QJsonValue preferences = object.value(QLatin1String("includesResponsePreferences"));
    const QJsonValue limit = object.value(QLatin1String("historyTurnLimit"));
    if (!endpoint.isString() || !images.isBool() || !preferences.isBool()) {
        return std::nullopt;
    }
    AISharingScope scope{endpoint.toString(), images.toBool(), preferences.toBool(), std::nullopt};
    // JSON numbers are doubles, so whole values are checked for: 6 is accepted and 6.5 rejects the
    // scope. A missing or null limit means no limit, while a string is refused instead of being
    // widened to that.
    if (limit.isDouble() && std::trunc(limit.toDouble()) == limit.toDouble()) {
        scope.historyTurnLimit = limit.toInteger();
    } else if (!limit.isUndefined() && !limit.isNull()) {
        return std::nullopt;
    }
    return scope;
}
