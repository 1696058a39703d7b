#include "ShortcutGuide.h"

#include "HotKeyCenter.h"
#include "Localization.h"
#include "Settings.h"

namespace ShortcutGuide {

namespace {

// Quick paste takes any digit key; the guide names the range on the "1" key's text.
QString digitRange(int modifiers) {
    constexpr int oneKey = 18;
    return HotKeyCenter::describe(oneKey, modifiers).replace(QLatin1Char('1'), QStringLiteral("1–9"));
}

} // namespace

QList<Entry> keyboard(const QString& activation, const QString& askAI, int quickPaste, int plainText) {
    // Keys written the macOS way get their Linux wording from the English table.
    const auto keys = [](const char* text) { return localized(QString::fromUtf8(text)); };
    return {
        {QStringLiteral("activate"), QStringLiteral("Show Quillfen"), activation},
        {QStringLiteral("navigate"), QStringLiteral("Move Between Clips"), QStringLiteral("←  →")},
        {QStringLiteral("paste"), QStringLiteral("Paste"), keys("↩")},
        {QStringLiteral("askAI"), QStringLiteral("Ask AI"), askAI},
        {QStringLiteral("preview"), QStringLiteral("Toggle Preview"), keys("Space")},
        {QStringLiteral("search"), QStringLiteral("Search"), keys("⌘F")},
        {QStringLiteral("filter"), QStringLiteral("Filter Clips"), keys("⌘⇧F")},
        {QStringLiteral("toolbar"), QStringLiteral("Switch Toolbar Controls"), QStringLiteral("↑  ← →  ↓")},
        {QStringLiteral("pinboards"), QStringLiteral("Switch Pinboards"), QStringLiteral("← →")},
        {QStringLiteral("settings"), QStringLiteral("Settings…"), keys("↩ / Esc")},
        {QStringLiteral("quickPaste"), QStringLiteral("Quick Paste"), digitRange(quickPaste)},
        {QStringLiteral("plainPaste"), QStringLiteral("Paste as Plain Text"), digitRange(quickPaste | plainText)},
        {QStringLiteral("undo"), QStringLiteral("Undo"), keys("⌘Z")},
        {QStringLiteral("delete"), QStringLiteral("Delete"), keys("⌘⌫")},
        {QStringLiteral("dismiss"), QStringLiteral("Clear Selection / Close"), QStringLiteral("Esc")},
    };
}

QList<Entry> keyboard(const Settings& settings) {
    const BarAIShortcut askAI = settings.askAIShortcut();
    return keyboard(settings.hotkeyDisplay(),
                    askAI.keyCode < 0 ? localized(QStringLiteral("Not Set"))
                                      : HotKeyCenter::describe(askAI.keyCode, askAI.modifiers),
                    settings.quickPasteModifier(), settings.plainTextModifier());
}

QList<std::pair<QString, QString>> mouse() {
    return {
        {QStringLiteral("Paste"), QStringLiteral("Click")},
        {QStringLiteral("Ask AI"), QStringLiteral("Right-click")},
        {QStringLiteral("Toggle Multiple Selection"), QStringLiteral("⌘ Click")},
        {QStringLiteral("Select a Range"), QStringLiteral("⇧ Click")},
        {QStringLiteral("Marquee Selection"), QStringLiteral("Drag Blank Space")},
        {QStringLiteral("Browse Clips"), QStringLiteral("Mouse Wheel")},
    };
}

} // namespace ShortcutGuide

ShortcutGuideModel::ShortcutGuideModel(QObject* parent) : QObject(parent) {
    const Settings& settings = Settings::shared();
    connect(&settings, &Settings::hotkeyDisplayChanged, this, &ShortcutGuideModel::changed);
    connect(&settings, &Settings::askAIShortcutChanged, this, &ShortcutGuideModel::changed);
    connect(&settings, &Settings::quickPasteModifierChanged, this, &ShortcutGuideModel::changed);
    connect(&settings, &Settings::plainTextModifierChanged, this, &ShortcutGuideModel::changed);
    connect(&Localization::shared(), &Localization::languageDidChange, this, &ShortcutGuideModel::changed);
}

QVariantList ShortcutGuideModel::keyboardRows() const {
    QVariantList rows;
    for (const ShortcutGuide::Entry& entry : ShortcutGuide::keyboard(Settings::shared())) {
        rows.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("title"), localized(entry.title)},
                                {QStringLiteral("shortcut"), entry.shortcut}});
    }
    return rows;
}

QVariantList ShortcutGuideModel::mouseRows() const {
    QVariantList rows;
    for (const auto& [action, gesture] : ShortcutGuide::mouse()) {
        rows.append(QVariantMap{{QStringLiteral("title"), localized(action)},
                                {QStringLiteral("shortcut"), localized(gesture)}});
    }
    return rows;
}
