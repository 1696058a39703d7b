#include "Settings/Model/Settings.h"

#include "Language/Localization.h"
#include "Platform/PlatformServices.h"
#include "Platform/UserDefaults.h"
#include "Settings/Model/ShortcutNames.h"
#include "Util/FileNotice.h"
#include "Util/LaunchAtLogin.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

Settings*& sharedSlot() {
    static Settings* instance = nullptr;
    return instance;
}

std::function<void(bool)>& defaultStatusItemEffect() {
    static std::function<void(bool)> effect;
    return effect;
}

constexpr int defaultHotkeyKeyCode = 9;
// Meta+Shift+V: Ctrl+Shift+V is the terminal's paste key.
constexpr int defaultHotkeyModifiers = BarAIShortcut::shiftMask | BarAIShortcut::controlMask;
constexpr int defaultQuickPasteModifier = BarAIShortcut::commandMask;
constexpr int defaultPlainTextModifier = BarAIShortcut::shiftMask;

const BarAIShortcut defaultBrowserLinksShortcut{37, BarAIShortcut::controlMask | BarAIShortcut::optionMask |
                                                        BarAIShortcut::commandMask};

struct DefaultHotkeyReloads {
    Settings::ReloadHotkey hotkey;
    Settings::ReloadHotkey browserHotkey;
};

DefaultHotkeyReloads& defaultHotkeyReloads() {
    static DefaultHotkeyReloads reloads;
    return reloads;
}

// Read when called, not when the settings are made.
bool reloadWith(const Settings::ReloadHotkey& reload) {
    return reload ? reload() : true;
}

Settings::ReloadHotkey orDefaultReloadHotkey(Settings::ReloadHotkey callback) {
    if (callback) {
        return callback;
    }
    return [] { return reloadWith(defaultHotkeyReloads().hotkey); };
}

Settings::ReloadHotkey orDefaultReloadBrowserHotkey(Settings::ReloadHotkey callback) {
    if (callback) {
        return callback;
    }
    return [] { return reloadWith(defaultHotkeyReloads().browserHotkey); };
}

Settings::SideEffects orDefaultSideEffects(Settings::SideEffects effects) {
    if (!effects.setLaunchAtLogin) {
        effects.setLaunchAtLogin = [](bool enabled) { LaunchAtLogin::set(enabled); };
    }
    if (!effects.setMenuBarIconVisible) {
        effects.setMenuBarIconVisible = [](bool visible) {
            if (const auto& effect = defaultStatusItemEffect()) {
                effect(visible);
            }
        };
    }
    return effects;
}

// Retention deletes clips by this number. Any whole number is the user's limit, also one below the
// minimum (only an assignment raises it); beyond int it saturates. Anything else under the
// key (no number, empty, a fraction, not finite, another kind) is a damaged file: the user's limit
// is unknown, so it reads as no limit and the history stays whole until a limit is set. So does a
// settings file that could not be read at all. Nothing stored gives the registered default.
int storedHistoryLimit(const UserDefaults& d) {
    const QString key = QStringLiteral("historyLimit");
    if (!d.hasStoredValue(key)) {
        if (!d.storedValuesReadable()) {
            return Settings::noHistoryLimit;
        }
        return d.integer(key).value_or(Settings::defaultHistoryLimit);
    }
    const QVariant stored = d.value(key);
    bool ok = false;
    const double number = stored.typeId() == QMetaType::Bool ? 0.0 : stored.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number != std::floor(number)) {
        return Settings::noHistoryLimit;
    }
    return int(std::clamp(number, double(INT_MIN), double(INT_MAX)));
}

} // namespace

void Settings::setStatusItemEffect(std::function<void(bool)> effect) {
    defaultStatusItemEffect() = std::move(effect);
}

void Settings::setDefaultHotkeyReloads(ReloadHotkey reloadHotkey, ReloadHotkey reloadBrowserHotkey) {
    defaultHotkeyReloads() = {std::move(reloadHotkey), std::move(reloadBrowserHotkey)};
}

Settings& Settings::shared() {
    Settings*& instance = sharedSlot();
    if (!instance) {
        instance = new Settings(Platform::services().userDefaults);
        instance->tellLoadProblems();
    }
    return *instance;
}

// Settings that could not be read leave capture paused (see the clipboard monitor); a damaged
// shortcut gives the default. Both are things the user would otherwise find out the hard way.
void Settings::tellLoadProblems() const {
    if (!d->storedValuesReadable()) {
        const QString where = d->location();
        FileNotice::tell(
            QStringLiteral("%1 could not be read: capture starts paused, as the excluded applications are not known, "
                           "and settings changed in this run are not saved")
                .arg(where),
            localized(QStringLiteral("Quillfen could not read its settings.")),
            localized(QStringLiteral("The file is left as it is: %@")).replace(QStringLiteral("%@"), where) +
                QStringLiteral("\n\n") +
                localized(QStringLiteral("Capture is paused, since the applications you excluded are not known; "
                                         "choose Resume Quillfen in the menu to keep copies again. Changes to "
                                         "settings last until Quillfen quits.")));
    }
    // Saves wait while something that is not a regular file holds the file's or its lock's name.
    d->setSaveRefusedHandler([](const QString& file, bool tooLarge) {
        FileNotice::show(localized(QStringLiteral("Quillfen cannot save its settings.")),
                         (tooLarge ? localized(QStringLiteral("%@ is far larger than a settings file, so it is left as "
                                                              "it is, and settings are not saved while it is there."))
                                   : localized(QStringLiteral("%@ is not a regular file, so it is left as it is, and "
                                                              "settings are not saved while it is there.")))
                             .replace(QStringLiteral("%@"), file));
    });
    if (m_activationShortcutDamaged) {
        FileNotice::tell(QStringLiteral("The stored Paste Bar shortcut cannot be used; the default is used instead"),
                         localized(QStringLiteral("Quillfen could not use the stored Paste Bar shortcut.")),
                         localized(QStringLiteral("The Paste Bar opens with %@ instead. Record another shortcut in "
                                                  "Settings to replace it."))
                             .replace(QStringLiteral("%@"), hotkeyDisplay()));
    }
}

void Settings::setShared(std::unique_ptr<Settings> replacement) {
    delete sharedSlot();
    sharedSlot() = replacement.release();
}

Settings::Settings(std::shared_ptr<UserDefaults> defaults, ReloadHotkey reloadHotkey, ReloadHotkey reloadBrowserHotkey,
                   SideEffects sideEffects, QObject* parent)
    : QObject(parent), d(std::move(defaults)), reloadHotkey(orDefaultReloadHotkey(std::move(reloadHotkey))),
      reloadBrowserHotkey(orDefaultReloadBrowserHotkey(std::move(reloadBrowserHotkey))),
      sideEffects(orDefaultSideEffects(std::move(sideEffects))) {
    load();
}

void Settings::load() {
    d->registerDefaults({
        {QStringLiteral("historyLimit"), defaultHistoryLimit},
        {QStringLiteral("historyRetentionMode"), QStringLiteral("itemCount")},
        {QStringLiteral("historyRetentionDays"), 30},
        {QStringLiteral("hotkeyKeyCode"), defaultHotkeyKeyCode},
        {QStringLiteral("hotkeyModifiers"), defaultHotkeyModifiers},
        {QStringLiteral("quickPasteModifier"), defaultQuickPasteModifier},
        {QStringLiteral("plainTextModifier"), defaultPlainTextModifier},
        {QStringLiteral("launchAtLogin"), false},
        {QStringLiteral("hideOnClickOutside"), true},
        {QStringLiteral("playSound"), false},
        {QStringLiteral("playSoundOnCopy"), false},
        {QStringLiteral("promoteOnPaste"), false},
        {QStringLiteral("ignoreConcealed"), true},
        {QStringLiteral("deletePermanently"), false},
        {QStringLiteral("ignoredSourceAppBundleIDs"), QStringList{}},
        {QStringLiteral("barHeight"), defaultBarHeight},
        {QStringLiteral("showBarResizeHandle"), false},
        {QStringLiteral("showMenuBarIcon"), true},
        {QStringLiteral("onboarded"), false},
        {QStringLiteral("iCloudSync"), false},
        {QStringLiteral("clipColorTheme"), 0},
        {QStringLiteral("clipColorAccentHex"), QStringLiteral("#FF7D60")},
    });

    const auto boolean = [this](const char* key) { return d->boolean(QString::fromLatin1(key)).value_or(false); };

    setHistoryLimit(storedHistoryLimit(*d));
    const bool byAge = d->string(QStringLiteral("historyRetentionMode")) == QStringLiteral("timeInterval");
    setHistoryRetentionMode(byAge ? HistoryRetentionMode::timeInterval : HistoryRetentionMode::itemCount);
    // Unreadable days mean no age limit: the default of 30 days would delete more.
    setHistoryRetentionDays(std::max(0, readInteger(QStringLiteral("historyRetentionDays"), 0)));
    // Held with neither Ctrl, Alt nor Super, a stored shortcut would take its key from the whole desktop:
    // it is damaged, reads as the default and stays in the file until another is set. Any other value
    // loads as it is; one no key can make is simply never grabbed.
    const BarAIShortcut askAI = BarAIShortcut::load(*d);
    const BarAIShortcut storedActivation{readInteger(QStringLiteral("hotkeyKeyCode"), defaultHotkeyKeyCode),
                                         readInteger(QStringLiteral("hotkeyModifiers"), defaultHotkeyModifiers)};
    m_activationShortcutDamaged = storedActivation.lacksHoldingModifier();
    const BarAIShortcut activation =
        m_activationShortcutDamaged ? BarAIShortcut{defaultHotkeyKeyCode, defaultHotkeyModifiers} : storedActivation;
    setHotkeyKeyCode(activation.keyCode);
    setHotkeyModifiers(activation.modifiers);
    setAskAIShortcut(askAI);
    const auto browserData = d->data(QStringLiteral("browserLinksShortcut"));
    const auto browser = browserData ? BarAIShortcut::fromJson(*browserData) : std::nullopt;
    assignBrowserLinksShortcut(browser.value_or(defaultBrowserLinksShortcut));
    setQuickPasteModifier(readInteger(QStringLiteral("quickPasteModifier"), defaultQuickPasteModifier));
    setPlainTextModifier(readInteger(QStringLiteral("plainTextModifier"), defaultPlainTextModifier));
    setLaunchAtLogin(boolean("launchAtLogin"));
    setHideOnClickOutside(boolean("hideOnClickOutside"));
    setPlaySound(boolean("playSound"));
    setPlaySoundOnCopy(boolean("playSoundOnCopy"));
    setPromoteOnPaste(boolean("promoteOnPaste"));
    // A damaged value must not start keeping password-manager copies.
    setIgnoreConcealed(d->booleanOr(QStringLiteral("ignoreConcealed"), true));
    setDeletePermanently(boolean("deletePermanently"));
    QStringList ignored = d->stringList(QStringLiteral("ignoredSourceAppBundleIDs")).value_or(QStringList{});
    ignored.removeAll(QString());
    setIgnoredSourceAppBundleIDs(ignored);
    const double storedHeight = d->doubleValue(QStringLiteral("barHeight")).value_or(0.0);
    setBarHeight(clampedBarHeight(storedHeight));
    setShowBarResizeHandle(boolean("showBarResizeHandle"));
    setShowMenuBarIcon(boolean("showMenuBarIcon"));
    setOnboarded(boolean("onboarded"));
    setICloudSync(boolean("iCloudSync"));
    const auto theme = ClipColorThemes::fromRawValue(readInteger(QStringLiteral("clipColorTheme"), 0));
    setClipColorTheme(theme.value_or(ClipColorTheme::default_));
    setClipColorAccentHex(d->string(QStringLiteral("clipColorAccentHex")).value_or(QStringLiteral("#FF7D60")));

    clearCollidingBrowserShortcut();
    isLoaded = true;
    // Not-a-number never equals its repair, so it is written back too.
    if (!(m_barHeight == storedHeight)) {
        d->setValue(QStringLiteral("barHeight"), m_barHeight);
    }
}

// A stored Browser Links shortcut that clashes with the other shortcuts or fails validation is
// cleared, and the cleared value is stored at once.
void Settings::clearCollidingBrowserShortcut() {
    const BarAIShortcut activation{m_hotkeyKeyCode, m_hotkeyModifiers};
    const BarAIShortcut& browser = m_browserLinksShortcut;
    if (!browser.collidesWith(activation) && !browser.collidesWith(m_askAIShortcut) &&
        !browser.validationMessage(activation)) {
        return;
    }
    change(m_browserLinksShortcut, BarAIShortcut{}, &Settings::browserLinksShortcutChanged);
    d->setValue(QStringLiteral("browserLinksShortcut"), m_browserLinksShortcut.toJson());
}

// Integers as stored; a number beyond the range of int saturates instead of wrapping around
// (QVariant's own conversion to int wraps text and 64-bit values silently). A stored value that is
// no number at all ("abc", empty, not-a-number) gives `fallback`.
int Settings::readInteger(const QString& key, int fallback) const {
    if (const auto number = d->doubleValue(key)) {
        if (std::isnan(*number)) {
            return fallback;
        }
        return static_cast<int>(std::clamp(*number, double(INT_MIN), double(INT_MAX)));
    }
    return d->integer(key).value_or(fallback);
}

void Settings::write(const QString& key, const QVariant& value) {
    if (isLoaded) {
        d->setValue(key, value);
    }
}

bool Settings::storedValuesReadable() const {
    return d->storedValuesReadable();
}

QString Settings::hotkeyDisplay() const {
    if (m_hotkeyKeyCode < 0) {
        return localized(QStringLiteral("Not Set"));
    }
    return ShortcutNames::describe(m_hotkeyKeyCode, m_hotkeyModifiers);
}

double Settings::clampedBarHeight(double value) {
    if (!std::isfinite(value)) {
        return defaultBarHeight;
    }
    return std::clamp(value, minimumBarHeight, maximumBarHeight);
}
