#pragma once

#include "Models/ClipItem.h"
#include "Monitor/PasteCommands.h"
#include "Monitor/PasteService.h"

class ConversationSession;

// Where the other subsystems report to product analytics.
void setAnalyticsHooks(PasteCommands::Hooks& hooks);
void setPasteAnalytics(PasteService::Environment& environment);
void setConversationAnalytics(ConversationSession& session);
// Hands a captured clip to the store inside a "clipboard" flow.
void storeCapturedClip(const ClipItem& item);
// Launch: starts analytics and reports the bar's searches; a demonstration run sends nothing.
void startAnalytics(bool demoMode);
