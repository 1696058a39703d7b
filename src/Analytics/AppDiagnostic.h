#pragma once

#include "AI/AIChatFailure.h"
#include "AI/ModelError.h"

#include <QJsonValue>
#include <QString>
#include <optional>

// The feature area a failure happened in; its raw value is the only form stored or sent.
enum class DiagnosticArea { ai, paste, ocr, updater };

// The kind of a failure, a fixed category: no error text ever leaves the machine.
enum class DiagnosticCode {
    timeout,
    offline,
    connection,
    tls,
    cancelled,
    unknown,
    storage,
    invalidToken,
    configuration,
    unauthorized,
    rateLimited,
    server,
    invalidResponse,
    inputLimit,
    unsupported,
    failed,
};

namespace Diagnostics {

QString rawValue(DiagnosticArea area);
QString rawValue(DiagnosticCode code);
// Exact matches only: another letter case or a case name gives nothing.
std::optional<DiagnosticArea> areaFromRaw(const QString& raw);
std::optional<DiagnosticCode> codeFromRaw(const QString& raw);

// The code of a failure, read from its kind alone, never from a message.
DiagnosticCode classify(ModelError error);
DiagnosticCode classify(ChatTransportError error);
DiagnosticCode classify(const AIChatFailure& failure);

} // namespace Diagnostics

struct AppDiagnostic {
    DiagnosticArea area = DiagnosticArea::ai;
    DiagnosticCode code = DiagnosticCode::unknown;

    bool operator==(const AppDiagnostic&) const = default;

    // {"area":"paste","code":"failed"}
    QJsonValue toJson() const;
    // Both keys with known raw values; further keys are ignored.
    static std::optional<AppDiagnostic> fromJson(const QJsonValue& value);
};
