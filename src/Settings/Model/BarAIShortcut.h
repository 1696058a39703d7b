#pragma once

#include "Platform/ShortcutKeys.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <Qt>
#include <optional>

class UserDefaults;

// A keyboard shortcut: a macOS virtual key code (-1 when not set) and a Carbon modifier mask.
// The stored values stay portable; on Linux Command means Ctrl, Control means Meta (Super),
// Option means Alt.
struct BarAIShortcut {
    Q_GADGET
    Q_PROPERTY(int keyCode MEMBER keyCode)
    Q_PROPERTY(int modifiers MEMBER modifiers)

public:
    static constexpr int commandMask = ShortcutKeys::commandMask;
    static constexpr int shiftMask = ShortcutKeys::shiftMask;
    static constexpr int optionMask = ShortcutKeys::optionMask;
    static constexpr int controlMask = ShortcutKeys::controlMask;

    static constexpr int returnKey = 36;
    static constexpr int keypadEnterKey = 76;

    // The user-defaults key of the Ask AI shortcut.
    static inline const QString askAIKey = QStringLiteral("askAIShortcut");

    int keyCode = -1;
    int modifiers = 0;

    bool operator==(const BarAIShortcut&) const = default;

    bool isSet() const { return keyCode >= 0; }

    // Clash rule: both set, the same key (Return and keypad Enter count as one) and the same mask.
    bool collidesWith(const BarAIShortcut& other) const;

    // Set, yet held with neither Command, Option nor Control: as a global shortcut it would take a
    // plain key (with Shift at most) from every application.
    bool lacksHoldingModifier() const;

    // Carries mask bits that name no modifier: grabbed without them it would be another shortcut.
    bool hasUnknownModifiers() const;

    // Why this shortcut may not be used, given the Paste Bar shortcut; nothing when it may.
    // The text is the English key of the message, for localized().
    std::optional<QString> validationMessage(const BarAIShortcut& activation) const;

    // The Carbon mask of Qt keyboard modifiers (Ctrl = Command, Meta = Control); others are dropped.
    static int carbonModifiers(Qt::KeyboardModifiers flags);

    // Compact JSON {"keyCode":…, "modifiers":…}.
    QByteArray toJson() const;
    // Nothing unless the data is an object with both members as whole numbers in range.
    static std::optional<BarAIShortcut> fromJson(const QByteArray& json);

    // The Ask AI shortcut under "askAIShortcut".
    void save(UserDefaults& defaults) const;
    static BarAIShortcut load(const UserDefaults& defaults);
};

Q_DECLARE_METATYPE(BarAIShortcut)
