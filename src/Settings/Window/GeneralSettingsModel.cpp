/*
 * Turns the choices made on the settings page into calls on the shared settings, localization and
 * environment, and turns the stored values back into indexes, captions and colours. These are read
 * afresh on each call, so the page depends on signals: the constructor forwards changes of the
 * settings and the language to the properties derived from them. Sync, clearing, the login item
 * and the choice of an export path go through environment functions that may be unset. An export
 * is a chain of futures that ends on this object's thread.
 */
#include "Settings/Window/GeneralSettingsModel.h"

#include "Language/AppLanguage.h"
#include "Language/Localization.h"
#include "Models/HexColor.h"
#include "Settings/Model/ClipColorTheme.h"
#include "Settings/Model/Settings.h"
#include "Settings/Model/ShortcutModifier.h"
#include "Settings/Window/HistoryExport.h"
#include "Settings/Window/SettingsEnvironment.h"
#include "Store/ClipboardStore.h"
#include "UI/Footer/BarFooterModel.h"
#include "UI/Theme/SourceColor.h"
#include "UI/Theme/Theme.h"

GeneralSettingsModel::GeneralSettingsModel(QObject* parent)
    : QObject(parent), m_settings(&SettingsEnvironment::shared().settingsObject()) {
    Localization& localization = Localization::shared();
    // These texts are translated when they are read, so a new language has to announce them
    // although no setting has changed.
    connect(&localization, &Localization::resolvedLanguageChanged, this, [this] {
        Q_EMIT textsChanged();
        Q_EMIT barHeightTextChanged();
        Q_EMIT colorThemeChanged();
        Q_EMIT syncChanged();
    });
    connect(&localization, &Localization::languageChanged, this, &GeneralSettingsModel::languageIndexChanged);
    connect(m_settings, &Settings::quickPasteModifierChanged, this, &GeneralSettingsModel::modifiersChanged);
    connect(m_settings, &Settings::plainTextModifierChanged, this, &GeneralSettingsModel::modifiersChanged);
    connect(m_settings, &Settings::barHeightChanged, this, &GeneralSettingsModel::barHeightTextChanged);
    connect(m_settings, &Settings::clipColorThemeChanged, this, &GeneralSettingsModel::colorThemeChanged);
    connect(m_settings, &Settings::clipColorAccentHexChanged, this, &GeneralSettingsModel::accentChanged);
    connect(m_settings, &Settings::iCloudSyncChanged, this, &GeneralSettingsModel::syncChanged);
}

QObject* GeneralSettingsModel::settingsObject() const {
    return m_settings;
}

QStringList GeneralSettingsModel::languageTitles() const {
    QStringList titles;
    for (const AppLanguage language : AppLanguages::allCases()) {
        titles.append(AppLanguages::title(language));
    }
    return titles;
}

int GeneralSettingsModel::languageIndex() const {
    // A language missing from the list gives -1.
    return int(AppLanguages::allCases().indexOf(Localization::shared().language()));
}

void GeneralSettingsModel::chooseLanguage(int index) {
    const QList<AppLanguage> cases = AppLanguages::allCases();
    // An index outside the list, such as the -1 of a control with nothing selected, leaves the
    // language as it is.
    if (index >= 0 && index < cases.size()) {
        Localization::shared().setLanguage(cases.at(index));
    }
}

QStringList GeneralSettingsModel::modifierTitles() const {
    QStringList titles;
    for (const ShortcutModifier modifier : ShortcutModifiers::all()) {
        titles.append(ShortcutModifiers::title(modifier));
    }
    return titles;
}

namespace {

// The settings store a modifier as a mask, while the page works with its place in the list. A mask
// that matches no listed modifier gives -1.
int modifierIndex(int mask) {
    const auto modifier = ShortcutModifiers::fromCarbonValue(mask);
    return modifier ? int(ShortcutModifiers::all().indexOf(*modifier)) : -1;
}

// The way back from a place in the list to the mask to store. An index outside the list gives
// nothing, which both choose methods take as no change.
std::optional<int> modifierMask(int index) {
    const QList<ShortcutModifier>& all = ShortcutModifiers::all();
    if (index < 0 || index >= all.size()) {
        return std::nullopt;
    }
    return ShortcutModifiers::carbonValue(all.at(index));
}

} // namespace

int GeneralSettingsModel::quickPasteIndex() const {
    return modifierIndex(m_settings->quickPasteModifier());
}

int GeneralSettingsModel::plainTextIndex() const {
    return modifierIndex(m_settings->plainTextModifier());
}

void GeneralSettingsModel::chooseQuickPasteModifier(int index) {
    if (const auto mask = modifierMask(index)) {
        m_settings->setQuickPasteModifier(*mask);
    }
}

void GeneralSettingsModel::choosePlainTextModifier(int index) {
    if (const auto mask = modifierMask(index)) {
        m_settings->setPlainTextModifier(*mask);
    }
}

QString GeneralSettingsModel::barHeightText() const {
    // The cast drops the fraction, so a height of 212.8 is shown as 212.
    return BarFooterModel::withCount(localized(QStringLiteral("%d pt")), qsizetype(m_settings->barHeight()));
}

void GeneralSettingsModel::setBarHeight(double points) {
    m_settings->setBarHeight(points);
}

int GeneralSettingsModel::colorThemeIndex() const {
    return ClipColorThemes::rawValue(m_settings->clipColorTheme());
}

QString GeneralSettingsModel::colorThemeCaption() const {
    switch (m_settings->clipColorTheme()) {
    case ClipColorTheme::default_:
        return localized(QStringLiteral("Match each clip to its source app’s familiar card color."));
    case ClipColorTheme::vibrant:
        return localized(QStringLiteral("Use a stronger, higher-contrast version of each source app color."));
    case ClipColorTheme::accentShades:
        return localized(QStringLiteral("Give each source app a stable lighter or darker shade of one color."));
    }
    // Reached only with a value outside the enum. Leaving out a default label lets the compiler
    // warn when a new theme has no caption.
    return {};
}

void GeneralSettingsModel::chooseColorTheme(int index) {
    for (const ClipColorTheme theme : ClipColorThemes::all()) {
        // Compares raw values and not places in the list, because colorThemeIndex() reports the
        // raw value. A number that no theme has changes nothing.
        if (ClipColorThemes::rawValue(theme) == index) {
            m_settings->setClipColorTheme(theme);
        }
    }
}

QColor GeneralSettingsModel::accentColor() const {
    return colorFromHex(m_settings->clipColorAccentHex()).value_or(Theme::brandCoralColor);
}

QVariantList GeneralSettingsModel::accentShades() const {
    QVariantList shades;
    // Built from the stored text and not from accentColor(), so the fallback colour used there is
    // not applied here.
    for (const QColor& shade : SourceColor::shared().accentShades(m_settings->clipColorAccentHex())) {
        shades.append(shade);
    }
    return shades;
}

void GeneralSettingsModel::chooseAccentColor(const QColor& color) {
    // A default-constructed QColor is invalid; storing its text would replace the accent with a
    // colour nobody chose.
    if (color.isValid()) {
        m_settings->setClipColorAccentHex(hexString(color));
    }
}

QString GeneralSettingsModel::syncCaption() const {
    // Availability is asked on each read, and an unset function counts as unavailable.
    const auto& available = SettingsEnvironment::shared().iCloudAvailable;
    return available && available()
               ? localized(QStringLiteral("Keeps your history and pinboards in sync across your Macs through iCloud "
                                          "Drive."))
               : localized(QStringLiteral("Sign in to iCloud and enable iCloud Drive to use sync."));
}

void GeneralSettingsModel::toggleICloudSync() {
    if (const auto& toggle = SettingsEnvironment::shared().toggleICloudSync) {
        toggle();
    }
    // Sent whether or not the setting changed, because the caption also depends on iCloud
    // availability, for which nothing here is connected.
    Q_EMIT syncChanged();
}

void GeneralSettingsModel::setLaunchAtLogin(bool on) {
    m_settings->setLaunchAtLogin(on);
    const auto& enabled = SettingsEnvironment::shared().loginItemEnabled;
    // If the switch is turned on but the login item stays off, the setting goes to true, enabled()
    // gives false, and the setting goes back to false. Without a function to ask, the choice
    // stands.
    if (enabled && enabled() != on) {
        m_settings->setLaunchAtLogin(!on);
    }
}

void GeneralSettingsModel::clearHistory() {
    if (const auto& clear = SettingsEnvironment::shared().clearHistory) {
        clear();
    }
}

void GeneralSettingsModel::exportHistory() {
    const auto& choose = SettingsEnvironment::shared().chooseExportPath;
    const std::optional<QString> path = choose ? choose() : std::nullopt;
    // No path or an empty one means there is nothing to export to; the text of an earlier failure
    // then stays.
    if (path && !path->isEmpty()) {
        // The returned future is dropped, which does not cancel the work; the outcome reaches the
        // page through exportError.
        exportHistory(*path);
    }
}

QFuture<bool> GeneralSettingsModel::exportHistory(const QString& path) {
    // Numbers the exports: if a second one starts before the first ends, the first finds 1 against
    // 2 and leaves the error text alone, though its own future still carries its result. Empty
    // data from the store counts as a failure, and no file is written for it.
    const quint64 started = ++exportGeneration;
    // The write follows on the worker that built the document.
    return SettingsEnvironment::shared()
        .storeObject()
        .exportHistoryJSONInBackground()
        .then([path](const QByteArray& data) { return !data.isEmpty() && HistoryExport::write(path, data); })
        .then(this, [this, started](bool written) {
            // This last step has `this` as context, so it runs on the model's thread and may
            // change members. It is skipped if the model has been destroyed, while the worker may
            // still finish writing the file.
            if (started == exportGeneration) {
                // A success also clears the text left by an earlier failure.
                setExportError(written ? QString()
                                       : localized(QStringLiteral("History export failed. Please try again.")));
            }
            return written;
        });
}

void GeneralSettingsModel::setExportError(const QString& text) {
    if (text == m_exportError) {
        return;
    }
    m_exportError = text;
    Q_EMIT exportErrorChanged();
}
