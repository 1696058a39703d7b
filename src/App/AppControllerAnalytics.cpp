// Product analytics: what the application reports, and its start at launch.
#include "App/AnalyticsReporting.h"

#include "AI/ConversationSession.h"
#include "Analytics/DeviceAnalytics.h"
#include "Store/ClipboardStore.h"

namespace {

// Shared by the paste and clipboard flows, so both report the same spelling.
const QString success = QStringLiteral("success");

} // namespace

void setAnalyticsHooks(PasteCommands::Hooks& hooks) {
    hooks.beginFlow = [](const QString& flow) { return DeviceAnalytics::shared().begin(flow); };
    hooks.finishFlow = [](const QString& flow, const std::optional<QString>& operationID, const QString& result) {
        DeviceAnalytics::shared().finish(flow, operationID, result);
    };
    // Commands pass plain strings. A diagnostic is recorded only when both area and code are
    // recognised; if either is unknown, the whole record is dropped.
    hooks.recordDiagnostic = [](const QString& area, const QString& code) {
        const auto knownArea = Diagnostics::areaFromRaw(area);
        const auto knownCode = Diagnostics::codeFromRaw(code);
        if (knownArea && knownCode) {
            DeviceAnalytics::shared().recordDiagnostic(*knownArea, *knownCode);
        }
    };
    hooks.recordActiveDay = [] { DeviceAnalytics::shared().recordUsage(); };
}

void setPasteAnalytics(PasteService::Environment& environment) {
    // Called as a paste begins; the function it returns is called with the outcome. The operation
    // ID is captured by value, so overlapping pastes each finish their own operation. A false
    // outcome first records a diagnostic, then finishes as "failure"; true only finishes as
    // "success".
    environment.trackPaste = [] {
        const std::optional<QString> operationID = DeviceAnalytics::shared().begin(QStringLiteral("paste"));
        return std::function<void(bool)>([operationID](bool pasted) {
            DeviceAnalytics& analytics = DeviceAnalytics::shared();
            if (!pasted) {
                analytics.recordDiagnostic(DiagnosticArea::paste, DiagnosticCode::failed);
            }
            analytics.finish(QStringLiteral("paste"), operationID, pasted ? success : QStringLiteral("failure"));
        });
    };
}

void setConversationAnalytics(ConversationSession& session) {
    session.beginFlow = [] { return DeviceAnalytics::shared().begin(QStringLiteral("ai")); };
    session.finishFlow = [](const std::optional<QString>& operationID, const QString& result) {
        DeviceAnalytics::shared().finish(QStringLiteral("ai"), operationID, result);
    };
    // The failure is reduced to a diagnostic code by classify() before it is recorded.
    session.recordDiagnostic = [](const AIChatFailure& failure) {
        DeviceAnalytics::shared().recordDiagnostic(DiagnosticArea::ai, Diagnostics::classify(failure));
    };
}

// The monitor's callback for a captured clip. The flow opens before the store is touched and
// closes once addCaptured() returns, so it spans the whole insertion.
void storeCapturedClip(const ClipItem& item) {
    DeviceAnalytics& analytics = DeviceAnalytics::shared();
    const std::optional<QString> operationID = analytics.begin(QStringLiteral("clipboard"));
    ClipboardStore::shared().addCaptured(item);
    analytics.finish(QStringLiteral("clipboard"), operationID, success);
}

void startAnalytics(bool demoMode) {
    DeviceAnalytics& analytics = DeviceAnalytics::shared();
    ClipboardStore& store = ClipboardStore::shared();
    // Only whether there is text is passed on, not the text itself: "ab" gives true, a cleared
    // field gives false.
    QObject::connect(&store, &ClipboardStore::searchTextChanged, &analytics,
                     [&store, &analytics] { analytics.recordSearch(!store.searchText().isEmpty()); });
    // The search connection above exists in the demonstration too, but sending is disabled and
    // start() is not called.
    if (demoMode) {
        analytics.setSendingDisabled(true);
    } else {
        analytics.start();
    }
}
