/*
 * Holds the rules for a key-and-modifier shortcut: comparing it, judging whether it may be used,
 * and storing it as JSON. Validation runs through the reserved-key tables and the clash check and
 * stops at the first objection. Loading runs the other way, from stored bytes through fromJson and
 * wholeNumber to a shortcut, with a default when parsing fails. Loading does not validate, so a
 * stored shortcut that breaks the rules still comes back as it is.
 */
#include "Settings/Model/BarAIShortcut.h"

#include "Language/Localization.h"
#include "Platform/ShortcutKeys.h"
#include "Platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Given by load() both when nothing usable is stored and when the earlier default is found.
const BarAIShortcut commandReturn{BarAIShortcut::returnKey, BarAIShortcut::commandMask};
// An earlier default of the Ask AI shortcut; it is reserved now, so a stored copy becomes Command-Return.
const BarAIShortcut shiftCommandF{3, BarAIShortcut::shiftMask | BarAIShortcut::commandMask};

bool isOneOf(int keyCode, std::initializer_list<int> keys) {
    return std::find(keys.begin(), keys.end(), keyCode) != keys.end();
}

// Quick-paste digits (top row and keypad) and the keys the Paste Bar navigates with.
bool isReservedWithAnyModifiers(int keyCode) {
    return isOneOf(keyCode, {18, 19, 20, 21, 23, 22, 26, 28, 25,  83,  84,  85,  86, 87,
                             88, 89, 91, 92, 53, 48, 49, 51, 117, 123, 124, 126, 125});
}

// Applies only when Command is the whole mask; validationMessage() compares masks for equality.
bool isReservedWithCommand(int keyCode) {
    return isOneOf(keyCode, {0, 8, 3, 4, 46, 12, 9, 13, 7, 6, 43, 123, 124, 51});
}

bool isReservedWithShiftCommand(int keyCode) {
    return isOneOf(keyCode, {3, 1, 35, 6});
}

// The two Return keys, 36 and 76, match each other; other codes match only themselves.
bool sameKey(int a, int b) {
    if (a == b) {
        return true;
    }
    const auto isReturn = [](int k) { return k == BarAIShortcut::returnKey || k == BarAIShortcut::keypadEnterKey; };
    return isReturn(a) && isReturn(b);
}

// JSON numbers arrive as doubles, so 3.0 gives 3 while 3.5 gives nothing. The range is tested
// before the cast, because converting an out-of-range double to int is undefined.
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < INT_MIN || d > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(d);
}

} // namespace

bool BarAIShortcut::collidesWith(const BarAIShortcut& other) const {
    return isSet() && other.isSet() && sameKey(keyCode, other.keyCode) && modifiers == other.modifiers;
}

bool BarAIShortcut::lacksHoldingModifier() const {
    return isSet() && (modifiers & (commandMask | optionMask | controlMask)) == 0;
}

bool BarAIShortcut::hasUnknownModifiers() const {
    return (modifiers & ~(commandMask | shiftMask | optionMask | controlMask)) != 0;
}

// An unset shortcut passes, which lets the user leave it empty. The order decides which message
// appears when several rules are broken.
std::optional<QString> BarAIShortcut::validationMessage(const BarAIShortcut& activation) const {
    if (!isSet()) {
        return std::nullopt;
    }
    // Stricter than lacksHoldingModifier(): Option alone is enough there but is refused here.
    if ((modifiers & (commandMask | controlMask)) == 0) {
        return LOCALIZABLE("Include Command or Control in the shortcut.");
    }
    if (collidesWith(activation)) {
        return LOCALIZABLE("This shortcut opens Quillfen. Choose another combination.");
    }
    // The last two tables need an exact mask: key 8 is reserved with Command alone, but Command
    // plus Option gets past this test.
    const bool reserved = isReservedWithAnyModifiers(keyCode) ||
                          (modifiers == commandMask && isReservedWithCommand(keyCode)) ||
                          (modifiers == (shiftMask | commandMask) && isReservedWithShiftCommand(keyCode));
    if (reserved) {
        return LOCALIZABLE("This shortcut is reserved for another action. Choose another combination.");
    }
    if (!ShortcutKeys::qtKey(keyCode)) {
        return LOCALIZABLE("Choose a letter, function key, or Return.");
    }
    return std::nullopt;
}

int BarAIShortcut::carbonModifiers(Qt::KeyboardModifiers flags) {
    int mask = 0;
    if (flags & Qt::ControlModifier) {
        mask |= commandMask;
    }
    if (flags & Qt::ShiftModifier) {
        mask |= shiftMask;
    }
    if (flags & Qt::AltModifier) {
        mask |= optionMask;
    }
    if (flags & Qt::MetaModifier) {
        mask |= controlMask;
    }
    return mask;
}

QByteArray BarAIShortcut::toJson() const {
    const QJsonObject object{{QStringLiteral("keyCode"), keyCode}, {QStringLiteral("modifiers"), modifiers}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A missing member reads as an undefined value, which wholeNumber() rejects. Negative key codes
// are accepted, so an unset shortcut (-1) survives saving and loading.
std::optional<BarAIShortcut> BarAIShortcut::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const auto key = wholeNumber(object.value(QStringLiteral("keyCode")));
    const auto mask = wholeNumber(object.value(QStringLiteral("modifiers")));
    if (!key || !mask) {
        return std::nullopt;
    }
    return BarAIShortcut{*key, *mask};
}

void BarAIShortcut::save(UserDefaults& defaults) const {
    defaults.setValue(askAIKey, toJson());
}

// A stored unset shortcut is returned as unset, not replaced by the default. The replacement of
// the earlier default is not written back, so it is repeated on each load until something else is
// saved.
BarAIShortcut BarAIShortcut::load(const UserDefaults& defaults) {
    const auto data = defaults.data(askAIKey);
    const auto stored = data ? fromJson(*data) : std::nullopt;
    if (!stored || *stored == shiftCommandF) {
        return commandReturn;
    }
    return *stored;
}
