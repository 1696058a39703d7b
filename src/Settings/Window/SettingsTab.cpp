/*
 * Gives each settings pane its name, label key and symbol, and does the arithmetic for stepping
 * between panes. The list in allCases() sets the order for listing and stepping, and
 * fromRawValue() searches it too. A new pane therefore needs an entry there as well as a case in
 * each switch.
 */
#include "Settings/Window/SettingsTab.h"

#include "Language/Localization.h"

namespace SettingsTabs {

const QList<SettingsTab>& allCases() {
    static const QList<SettingsTab> cases{SettingsTab::general, SettingsTab::model, SettingsTab::updates,
                                          SettingsTab::privacy, SettingsTab::about};
    return cases;
}

QString rawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("general");
    case SettingsTab::model:
        return QStringLiteral("model");
    case SettingsTab::updates:
        return QStringLiteral("updates");
    case SettingsTab::privacy:
        return QStringLiteral("privacy");
    case SettingsTab::about:
        return QStringLiteral("about");
    }
    return {};
}

// Searches by rawValue(), so both directions share one set of names. The match is case-sensitive:
// "model" is found, "Model" gives nothing.
std::optional<SettingsTab> fromRawValue(const QString& raw) {
    for (const SettingsTab tab : allCases()) {
        if (rawValue(tab) == raw) {
            return tab;
        }
    }
    return std::nullopt;
}

// Returns the key rather than translated text; callers pass it to localized() when they need the
// label.
QString labelKey(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return LOCALIZABLE("General");
    case SettingsTab::model:
        return LOCALIZABLE("Model");
    case SettingsTab::updates:
        return LOCALIZABLE("Updates");
    case SettingsTab::privacy:
        return LOCALIZABLE("Privacy");
    case SettingsTab::about:
        return LOCALIZABLE("About");
    }
    return {};
}

QString symbol(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return QStringLiteral("slider.horizontal.3");
    case SettingsTab::model:
        return QStringLiteral("sparkles");
    case SettingsTab::updates:
        return QStringLiteral("arrow.down.circle");
    case SettingsTab::privacy:
        return QStringLiteral("hand.raised");
    case SettingsTab::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

SettingsTab moved(SettingsTab tab, int step) {
    const qsizetype count = allCases().size();
    const qsizetype index = allCases().indexOf(tab);
    // C++'s % keeps the sign, so adding count brings a negative remainder back into range: from
    // general (0) by -1, -1 % 5 is -1, plus 5 is 4, which is about.
    return allCases().at(((index + step) % count + count) % count);
}

} // namespace SettingsTabs
