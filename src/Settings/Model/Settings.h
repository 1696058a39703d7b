#pragma once

#include "Settings/Model/BarAIShortcut.h"
#include "Settings/Model/ClipColorTheme.h"
#include "Settings/Model/HistoryRetentionMode.h"

#include <QObject>
#include <QStringList>
#include <climits>
#include <functional>
#include <memory>

class UserDefaults;

// Every user preference, persisted in the user defaults under a key equal to the property name.
// Loading repairs out-of-range values; once loaded, every assignment is written at once (also when
// the value is unchanged, which notifies nobody) and carries out the property's side effect.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int historyLimit READ historyLimit WRITE setHistoryLimit NOTIFY historyLimitChanged)
    Q_PROPERTY(HistoryRetentionMode historyRetentionMode READ historyRetentionMode WRITE setHistoryRetentionMode NOTIFY
                   historyRetentionModeChanged)
    Q_PROPERTY(int historyRetentionDays READ historyRetentionDays WRITE setHistoryRetentionDays NOTIFY
                   historyRetentionDaysChanged)
    Q_PROPERTY(int hotkeyKeyCode READ hotkeyKeyCode WRITE setHotkeyKeyCode NOTIFY hotkeyKeyCodeChanged)
    Q_PROPERTY(int hotkeyModifiers READ hotkeyModifiers WRITE setHotkeyModifiers NOTIFY hotkeyModifiersChanged)
    Q_PROPERTY(BarAIShortcut askAIShortcut READ askAIShortcut WRITE setAskAIShortcut NOTIFY askAIShortcutChanged)
    Q_PROPERTY(BarAIShortcut browserLinksShortcut READ browserLinksShortcut WRITE assignBrowserLinksShortcut NOTIFY
                   browserLinksShortcutChanged)
    Q_PROPERTY(
        int quickPasteModifier READ quickPasteModifier WRITE setQuickPasteModifier NOTIFY quickPasteModifierChanged)
    Q_PROPERTY(int plainTextModifier READ plainTextModifier WRITE setPlainTextModifier NOTIFY plainTextModifierChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(
        bool hideOnClickOutside READ hideOnClickOutside WRITE setHideOnClickOutside NOTIFY hideOnClickOutsideChanged)
    Q_PROPERTY(bool playSound READ playSound WRITE setPlaySound NOTIFY playSoundChanged)
    Q_PROPERTY(bool playSoundOnCopy READ playSoundOnCopy WRITE setPlaySoundOnCopy NOTIFY playSoundOnCopyChanged)
    Q_PROPERTY(bool promoteOnPaste READ promoteOnPaste WRITE setPromoteOnPaste NOTIFY promoteOnPasteChanged)
    Q_PROPERTY(bool ignoreConcealed READ ignoreConcealed WRITE setIgnoreConcealed NOTIFY ignoreConcealedChanged)
    Q_PROPERTY(bool deletePermanently READ deletePermanently WRITE setDeletePermanently NOTIFY deletePermanentlyChanged)
    Q_PROPERTY(QStringList ignoredSourceAppBundleIDs READ ignoredSourceAppBundleIDs WRITE setIgnoredSourceAppBundleIDs
                   NOTIFY ignoredSourceAppBundleIDsChanged)
    Q_PROPERTY(double barHeight READ barHeight WRITE setBarHeight NOTIFY barHeightChanged)
    Q_PROPERTY(bool showBarResizeHandle READ showBarResizeHandle WRITE setShowBarResizeHandle NOTIFY
                   showBarResizeHandleChanged)
    Q_PROPERTY(bool showMenuBarIcon READ showMenuBarIcon WRITE setShowMenuBarIcon NOTIFY showMenuBarIconChanged)
    Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY onboardedChanged)
    Q_PROPERTY(bool iCloudSync READ iCloudSync WRITE setICloudSync NOTIFY iCloudSyncChanged)
    Q_PROPERTY(ClipColorTheme clipColorTheme READ clipColorTheme WRITE setClipColorTheme NOTIFY clipColorThemeChanged)
    Q_PROPERTY(
        QString clipColorAccentHex READ clipColorAccentHex WRITE setClipColorAccentHex NOTIFY clipColorAccentHexChanged)
    Q_PROPERTY(QString hotkeyDisplay READ hotkeyDisplay NOTIFY hotkeyDisplayChanged)

public:
    using ReloadHotkey = std::function<bool()>;

    // Side effects of the login-item and status-item settings; tests replace them.
    struct SideEffects {
        std::function<void(bool)> setLaunchAtLogin;
        std::function<void(bool)> setMenuBarIconVisible;
    };

    static constexpr double defaultBarHeight = 352.0;
    static constexpr double minimumBarHeight = 300.0;
    static constexpr double maximumBarHeight = 720.0;
    static constexpr int minimumHistoryLimit = 20;
    static constexpr int defaultHistoryLimit = 500;
    // The limit of a history that keeps every clip: a damaged stored limit, or none that could be read.
    static constexpr int noHistoryLimit = INT_MAX;

    // Made on first use over the platform's user defaults, with the default callbacks.
    static Settings& shared();
    // What the default side effect does with the status item's visibility; the application sets it.
    static void setStatusItemEffect(std::function<void(bool)> effect);
    // What the default callbacks do to re-register the Paste Bar and Browser Links shortcuts; the hot-key centre
    // sets them as the program loads. Unset, a reload has nothing to register and succeeds.
    static void setDefaultHotkeyReloads(ReloadHotkey reloadHotkey, ReloadHotkey reloadBrowserHotkey);
    // Tests only: replaces (and deletes) the shared instance.
    static void setShared(std::unique_ptr<Settings> replacement);

    // Loads every setting. Missing callbacks do what setDefaultHotkeyReloads holds when they run; missing side
    // effects act on the login item and the status item.
    explicit Settings(std::shared_ptr<UserDefaults> defaults, ReloadHotkey reloadHotkey = {},
                      ReloadHotkey reloadBrowserHotkey = {}, SideEffects sideEffects = {}, QObject* parent = nullptr);

    int historyLimit() const { return m_historyLimit; }
    HistoryRetentionMode historyRetentionMode() const { return m_historyRetentionMode; }
    int historyRetentionDays() const { return m_historyRetentionDays; }
    int hotkeyKeyCode() const { return m_hotkeyKeyCode; }
    int hotkeyModifiers() const { return m_hotkeyModifiers; }
    BarAIShortcut askAIShortcut() const { return m_askAIShortcut; }
    BarAIShortcut browserLinksShortcut() const { return m_browserLinksShortcut; }
    int quickPasteModifier() const { return m_quickPasteModifier; }
    int plainTextModifier() const { return m_plainTextModifier; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool hideOnClickOutside() const { return m_hideOnClickOutside; }
    bool playSound() const { return m_playSound; }
    bool playSoundOnCopy() const { return m_playSoundOnCopy; }
    bool promoteOnPaste() const { return m_promoteOnPaste; }
    bool ignoreConcealed() const { return m_ignoreConcealed; }
    bool deletePermanently() const { return m_deletePermanently; }
    QStringList ignoredSourceAppBundleIDs() const { return m_ignoredSourceAppBundleIDs; }
    double barHeight() const { return m_barHeight; }
    bool showBarResizeHandle() const { return m_showBarResizeHandle; }
    bool showMenuBarIcon() const { return m_showMenuBarIcon; }
    bool onboarded() const { return m_onboarded; }
    bool iCloudSync() const { return m_iCloudSync; }
    ClipColorTheme clipColorTheme() const { return m_clipColorTheme; }
    QString clipColorAccentHex() const { return m_clipColorAccentHex; }

    // False when the settings file could not be read: every value is a default then, the excluded
    // applications included, and changes last only for this run.
    bool storedValuesReadable() const;
    // The stored Paste Bar shortcut was held without Ctrl, Alt or Super, and the default is used instead.
    bool activationShortcutDamaged() const { return m_activationShortcutDamaged; }

    // "Not Set" while the key code is negative, else the shortcut as ShortcutNames::describe shows it.
    QString hotkeyDisplay() const;

    void setHistoryLimit(int value);
    void setHistoryRetentionMode(HistoryRetentionMode value);
    void setHistoryRetentionDays(int value);
    // Each re-registers the activation shortcut as it then stands.
    void setHotkeyKeyCode(int value);
    void setHotkeyModifiers(int value);
    void setAskAIShortcut(const BarAIShortcut& value);
    // Stores and writes only; setBrowserLinksShortcut() is the checked, registering change.
    void assignBrowserLinksShortcut(const BarAIShortcut& value);
    void setQuickPasteModifier(int value);
    void setPlainTextModifier(int value);
    void setLaunchAtLogin(bool value);
    void setHideOnClickOutside(bool value);
    void setPlaySound(bool value);
    void setPlaySoundOnCopy(bool value);
    void setPromoteOnPaste(bool value);
    void setIgnoreConcealed(bool value);
    void setDeletePermanently(bool value);
    void setIgnoredSourceAppBundleIDs(const QStringList& value);
    void setBarHeight(double value);
    void setShowBarResizeHandle(bool value);
    void setShowMenuBarIcon(bool value);
    void setOnboarded(bool value);
    void setICloudSync(bool value);
    void setClipColorTheme(ClipColorTheme value);
    void setClipColorAccentHex(const QString& value);

    // True when the activation shortcut is now this combination and registered; a refused
    // combination leaves the previous one stored and registered.
    bool setActivationShortcut(const BarAIShortcut& shortcut);
    // The same for the Browser Links shortcut, which must also pass the shortcut validation.
    bool setBrowserLinksShortcut(const BarAIShortcut& shortcut);

    // Adds a non-empty identifier not yet listed and sorts the list.
    void addIgnoredSourceApp(const QString& bundleID);
    // Removes every entry equal to the identifier.
    void removeIgnoredSourceApp(const QString& bundleID);

    static double clampedBarHeight(double value);

Q_SIGNALS:
    void historyLimitChanged();
    void historyRetentionModeChanged();
    void historyRetentionDaysChanged();
    void hotkeyKeyCodeChanged();
    void hotkeyModifiersChanged();
    void askAIShortcutChanged();
    void browserLinksShortcutChanged();
    void quickPasteModifierChanged();
    void plainTextModifierChanged();
    void launchAtLoginChanged();
    void hideOnClickOutsideChanged();
    void playSoundChanged();
    void playSoundOnCopyChanged();
    void promoteOnPasteChanged();
    void ignoreConcealedChanged();
    void deletePermanentlyChanged();
    void ignoredSourceAppBundleIDsChanged();
    void barHeightChanged();
    void showBarResizeHandleChanged();
    void showMenuBarIconChanged();
    void onboardedChanged();
    void iCloudSyncChanged();
    void clipColorThemeChanged();
    void clipColorAccentHexChanged();
    void hotkeyDisplayChanged();

private:
    void load();
    void tellLoadProblems() const;
    void clearCollidingBrowserShortcut();
    int readInteger(const QString& key, int fallback) const;
    void write(const QString& key, const QVariant& value);
    void writeBrowserLinksShortcut();

    // Stores the value and notifies when it differs; true when it did.
    template <typename T> bool change(T& field, const T& value, void (Settings::*signal)()) {
        if (field == value) {
            return false;
        }
        field = value;
        Q_EMIT(this->*signal)();
        return true;
    }

    const std::shared_ptr<UserDefaults> d;
    const ReloadHotkey reloadHotkey;
    const ReloadHotkey reloadBrowserHotkey;
    const SideEffects sideEffects;
    bool isLoaded = false;
    bool updatingActivationShortcut = false;
    bool m_activationShortcutDamaged = false;

    int m_historyLimit = defaultHistoryLimit;
    HistoryRetentionMode m_historyRetentionMode = HistoryRetentionMode::itemCount;
    int m_historyRetentionDays = 30;
    int m_hotkeyKeyCode = 9;
    int m_hotkeyModifiers = BarAIShortcut::shiftMask | BarAIShortcut::controlMask;
    BarAIShortcut m_askAIShortcut{BarAIShortcut::returnKey, BarAIShortcut::commandMask};
    BarAIShortcut m_browserLinksShortcut{37, BarAIShortcut::controlMask | BarAIShortcut::optionMask |
                                                 BarAIShortcut::commandMask};
    int m_quickPasteModifier = BarAIShortcut::commandMask;
    int m_plainTextModifier = BarAIShortcut::shiftMask;
    bool m_launchAtLogin = false;
    bool m_hideOnClickOutside = true;
    bool m_playSound = false;
    bool m_playSoundOnCopy = false;
    bool m_promoteOnPaste = false;
    bool m_ignoreConcealed = true;
    bool m_deletePermanently = false;
    QStringList m_ignoredSourceAppBundleIDs;
    double m_barHeight = defaultBarHeight;
    bool m_showBarResizeHandle = false;
    bool m_showMenuBarIcon = true;
    bool m_onboarded = false;
    bool m_iCloudSync = false;
    ClipColorTheme m_clipColorTheme = ClipColorTheme::default_;
    QString m_clipColorAccentHex = QStringLiteral("#FF7D60");
};
