/*
 * Reduces failures to a fixed area and code and converts the pair to and from JSON. Two tables
 * hold the raw text of the enumerators and serve both directions, so writing and reading cannot
 * drift apart. The classify() overloads choose the code, and AppDiagnostic carries it with its
 * area through toJson() and fromJson().
 */
#include "Analytics/AppDiagnostic.h"

#include <QJsonObject>
#include <array>
#include <utility>

namespace {

// A new area needs a row here and a larger array size; without its row, rawValue() would return an
// empty string and the area could not be read back.
constexpr std::array<std::pair<DiagnosticArea, const char*>, 4> areas{{
    {DiagnosticArea::ai, "ai"},
    {DiagnosticArea::paste, "paste"},
    {DiagnosticArea::ocr, "ocr"},
    {DiagnosticArea::updater, "updater"},
}};

// The text is the stored form and can differ from the enumerator's name, as invalidToken and
// "invalid_token" do. Changing a text makes values stored under the old one unreadable.
constexpr std::array<std::pair<DiagnosticCode, const char*>, 16> codes{{
    {DiagnosticCode::timeout, "timeout"},
    {DiagnosticCode::offline, "offline"},
    {DiagnosticCode::connection, "connection"},
    {DiagnosticCode::tls, "tls"},
    {DiagnosticCode::cancelled, "cancelled"},
    {DiagnosticCode::unknown, "unknown"},
    {DiagnosticCode::storage, "storage"},
    {DiagnosticCode::invalidToken, "invalid_token"},
    {DiagnosticCode::configuration, "configuration"},
    {DiagnosticCode::unauthorized, "unauthorized"},
    {DiagnosticCode::rateLimited, "rate_limited"},
    {DiagnosticCode::server, "server"},
    {DiagnosticCode::invalidResponse, "invalid_response"},
    {DiagnosticCode::inputLimit, "input_limit"},
    {DiagnosticCode::unsupported, "unsupported"},
    {DiagnosticCode::failed, "failed"},
}};

// Scans for the first row with the value; a value without a row gives a null string instead of an
// error.
template <typename Table, typename Value> QString rawOf(const Table& table, Value value) {
    for (const auto& [candidate, raw] : table) {
        if (candidate == value) {
            return QString::fromLatin1(raw);
        }
    }
    return {};
}

// Value comes first among the template parameters because it cannot be deduced from the arguments:
// callers name it and let Table be deduced.
template <typename Value, typename Table> std::optional<Value> fromRawIn(const Table& table, const QString& raw) {
    for (const auto& [candidate, text] : table) {
        if (raw == QLatin1String(text)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

namespace Diagnostics {

QString rawValue(DiagnosticArea area) {
    return rawOf(areas, area);
}

QString rawValue(DiagnosticCode code) {
    return rawOf(codes, code);
}

std::optional<DiagnosticArea> areaFromRaw(const QString& raw) {
    return fromRawIn<DiagnosticArea>(areas, raw);
}

std::optional<DiagnosticCode> codeFromRaw(const QString& raw) {
    return fromRawIn<DiagnosticCode>(codes, raw);
}

// The switch has no default label, so a compiler that checks enum switches can point out a new
// ModelError nobody has sorted yet. Until then it would be classed as configuration.
DiagnosticCode classify(ModelError error) {
    switch (error) {
    case ModelError::keychain:
        return DiagnosticCode::storage;
    case ModelError::unauthorized:
        return DiagnosticCode::unauthorized;
    case ModelError::rateLimited:
        return DiagnosticCode::rateLimited;
    case ModelError::server:
        return DiagnosticCode::server;
    case ModelError::invalidResponse:
        return DiagnosticCode::invalidResponse;
    case ModelError::imagesUnsupported:
    case ModelError::unsupportedParameters:
        return DiagnosticCode::unsupported;
    // Limits of different kinds share one code: a full model library is reported like a request
    // that is too large.
    case ModelError::tooLarge:
    case ModelError::contextExceeded:
    case ModelError::outputBudgetExhausted:
    case ModelError::modelLimit:
        return DiagnosticCode::inputLimit;
    // These break out to the shared return below, as does a value outside the enumeration.
    case ModelError::invalidParameters:
    case ModelError::invalidConfiguration:
    case ModelError::sharingConsentRequired:
    case ModelError::keyHasControlCharacters:
        break;
    }
    return DiagnosticCode::configuration;
}

DiagnosticCode classify(ChatTransportError error) {
    switch (error) {
    case ChatTransportError::cancelled:
        return DiagnosticCode::cancelled;
    case ChatTransportError::timedOut:
        return DiagnosticCode::timeout;
    case ChatTransportError::offline:
        return DiagnosticCode::offline;
    case ChatTransportError::tls:
        return DiagnosticCode::tls;
    case ChatTransportError::connection:
        return DiagnosticCode::connection;
    case ChatTransportError::malformedJson:
        break;
    }
    // An answer arrived but is not JSON: the service's fault, not the connection's.
    return DiagnosticCode::invalidResponse;
}

// The model error takes precedence; the transport error is read only when there is none.
DiagnosticCode classify(const AIChatFailure& failure) {
    return failure.model ? classify(*failure.model) : classify(failure.transport);
}

} // namespace Diagnostics

QJsonValue AppDiagnostic::toJson() const {
    return QJsonObject{{QStringLiteral("area"), Diagnostics::rawValue(area)},
                       {QStringLiteral("code"), Diagnostics::rawValue(code)}};
}

std::optional<AppDiagnostic> AppDiagnostic::fromJson(const QJsonValue& value) {
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue area = object.value(QStringLiteral("area"));
    const QJsonValue code = object.value(QStringLiteral("code"));
    // Checked before toString(), which would turn a value of another kind into an empty string and
    // hide the mismatch.
    if (!area.isString() || !code.isString()) {
        return std::nullopt;
    }
    const auto knownArea = Diagnostics::areaFromRaw(area.toString());
    const auto knownCode = Diagnostics::codeFromRaw(code.toString());
    // An unknown name drops the whole diagnostic. With area "paste", code "invalid_token" is
    // accepted, but "invalidToken" gives nothing.
    if (!knownArea || !knownCode) {
        return std::nullopt;
    }
    return AppDiagnostic{*knownArea, *knownCode};
}
