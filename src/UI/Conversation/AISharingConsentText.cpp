/*
 * Words what a request would share as a list of localized lines. sharedLines() starts with a line
 * that is always present, adds the image and instruction lines when the scope has them, and ends
 * with the history line.
 */
#include "UI/Conversation/AISharingConsentText.h"

#include "Language/Localization.h"
#include "UI/Strip/ClipRelativeDate.h"

#include <QLocale>

namespace AISharingConsentText {

// No limit set and a limit of zero are different cases: the first shares history within the
// budget, the second shares none.
QString historyDescription(const std::optional<qint64>& historyTurnLimit) {
    if (!historyTurnLimit) {
        return localized(
            QStringLiteral("Earlier questions and answers in this conversation, within the context budget."));
    }
    if (*historyTurnLimit == 0) {
        return localized(QStringLiteral("No earlier questions or answers."));
    }
    QString text = localized(QStringLiteral("Up to %d earlier questions and answers."));
    // The number goes in after translation, so the lookup sees the unchanged template; in an
    // English locale 1200 reads 1,200.
    return text.replace(QLatin1String("%d"), QLocale(ClipRelativeDate::localeID()).toString(*historyTurnLimit));
}

QStringList sharedLines(const AISharingScope& scope) {
    QStringList lines{
        localized(QStringLiteral("Your question and selected materials, including titles and source app names."))};
    if (scope.includesImages) {
        lines.append(localized(QStringLiteral("Selected images are included.")));
    }
    if (scope.includesResponsePreferences) {
        lines.append(localized(QStringLiteral("Your custom response instructions are included.")));
    }
    lines.append(historyDescription(scope.historyTurnLimit));
    return lines;
}

} // namespace AISharingConsentText
