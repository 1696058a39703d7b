/*
 * Builds the rows of the shortcut guide as plain data and hands them to QML. The keyboard list has
 * one overload that takes ready values and one that reads them from the settings and passes them
 * on. Titles stay English keys until the model translates them, while keyboard shortcut texts are
 * already in their final form when the list is built. The model keeps no copy: each read builds
 * the rows again, and one signal tells QML when to read.
 */
#include "UI/Guides/ShortcutGuide.h"

#include "Language/Localization.h"
#include "Settings/Model/Settings.h"
#include "Settings/Model/ShortcutNames.h"

namespace ShortcutGuide {

namespace {

// Quick paste takes any digit key; the guide names the range on the "1" key's text.
QString digitRange(int modifiers) {
    constexpr int oneKey = 18;
    // Every "1" in the described text is replaced: if the key reads as "Ctrl+1", the row shows
    // "Ctrl+1–9".
    return ShortcutNames::describe(oneKey, modifiers).replace(QLatin1Char('1'), QStringLiteral("1–9"));
}

} // namespace

// Titles are only marked for translation, but shortcuts are translated here, so a caller must look
// up the title and leave the shortcut as it is. The plain-text row joins both masks with a bitwise
// OR, because that paste needs the quick-paste modifier and the plain-text one held together.
QList<Entry> keyboard(const QString& activation, const QString& askAI, int quickPaste, int plainText) {
    // Keys written the macOS way get their Linux wording from the English table.
    return {
        {QStringLiteral("activate"), LOCALIZABLE("Show Quillfen"), activation},
        {QStringLiteral("navigate"), LOCALIZABLE("Move Between Clips"), QStringLiteral("←  →")},
        {QStringLiteral("paste"), LOCALIZABLE("Paste"), localized(QStringLiteral("↩"))},
        {QStringLiteral("askAI"), LOCALIZABLE("Ask AI"), askAI},
        {QStringLiteral("preview"), LOCALIZABLE("Toggle Preview"), localized(QStringLiteral("Space"))},
        {QStringLiteral("search"), LOCALIZABLE("Search"), localized(QStringLiteral("⌘F"))},
        {QStringLiteral("filter"), LOCALIZABLE("Filter Clips"), localized(QStringLiteral("⌘⇧F"))},
        {QStringLiteral("toolbar"), LOCALIZABLE("Switch Toolbar Controls"), QStringLiteral("↑  ← →  ↓")},
        {QStringLiteral("pinboards"), LOCALIZABLE("Switch Pinboards"), QStringLiteral("← →")},
        {QStringLiteral("settings"), LOCALIZABLE("Settings…"), localized(QStringLiteral("↩ / Esc"))},
        {QStringLiteral("quickPaste"), LOCALIZABLE("Quick Paste"), digitRange(quickPaste)},
        {QStringLiteral("plainPaste"), LOCALIZABLE("Paste as Plain Text"), digitRange(quickPaste | plainText)},
        {QStringLiteral("undo"), LOCALIZABLE("Undo"), localized(QStringLiteral("⌘Z"))},
        {QStringLiteral("delete"), LOCALIZABLE("Delete"), localized(QStringLiteral("⌘⌫"))},
        {QStringLiteral("dismiss"), LOCALIZABLE("Clear Selection / Close"), localized(QStringLiteral("Esc"))},
    };
}

QList<Entry> keyboard(const Settings& settings) {
    // A negative key code stands for no shortcut and shows "Not Set" instead of a key description.
    const BarAIShortcut askAI = settings.askAIShortcut();
    return keyboard(settings.hotkeyDisplay(),
                    askAI.keyCode < 0 ? localized(QStringLiteral("Not Set"))
                                      : ShortcutNames::describe(askAI.keyCode, askAI.modifiers),
                    settings.quickPasteModifier(), settings.plainTextModifier());
}

// Unlike the keyboard rows, both halves are untranslated keys, so the gesture needs a lookup as
// well as the action.
QList<std::pair<QString, QString>> mouse() {
    return {
        {LOCALIZABLE("Paste"), LOCALIZABLE("Click")},
        {LOCALIZABLE("Ask AI"), LOCALIZABLE("Right-click")},
        {LOCALIZABLE("Toggle Multiple Selection"), LOCALIZABLE("⌘ Click")},
        {LOCALIZABLE("Select a Range"), LOCALIZABLE("⇧ Click")},
        {LOCALIZABLE("Marquee Selection"), LOCALIZABLE("Drag Blank Space")},
        {LOCALIZABLE("Browse Clips"), LOCALIZABLE("Mouse Wheel")},
    };
}

} // namespace ShortcutGuide

ShortcutGuideModel::ShortcutGuideModel(QObject* parent) : QObject(parent) {
    const Settings& settings = Settings::shared();
    // These four settings are the ones the keyboard list reads. A new setting used there needs its
    // own connection here, or the guide would keep showing the old keys.
    connect(&settings, &Settings::hotkeyDisplayChanged, this, &ShortcutGuideModel::changed);
    connect(&settings, &Settings::askAIShortcutChanged, this, &ShortcutGuideModel::changed);
    connect(&settings, &Settings::quickPasteModifierChanged, this, &ShortcutGuideModel::changed);
    connect(&settings, &Settings::plainTextModifierChanged, this, &ShortcutGuideModel::changed);
    // Both lists contain translated text, so a language change makes QML read both again.
    connect(&Localization::shared(), &Localization::languageDidChange, this, &ShortcutGuideModel::changed);
}

QVariantList ShortcutGuideModel::keyboardRows() const {
    QVariantList rows;
    for (const ShortcutGuide::Entry& entry : ShortcutGuide::keyboard(Settings::shared())) {
        // The shortcut is passed on unchanged, since a second lookup would use an already
        // translated text as its key.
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
