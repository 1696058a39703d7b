#pragma once

#include "AI/AISharingScope.h"

#include <QStringList>

// The texts of the sharing consent sheet, in the interface language.
namespace AISharingConsentText {

// How much of the conversation's history goes with the request.
QString historyDescription(const std::optional<qint64>& historyTurnLimit);
// What the request carries, one line each: materials, images, instructions, history.
QStringList sharedLines(const AISharingScope& scope);

} // namespace AISharingConsentText
