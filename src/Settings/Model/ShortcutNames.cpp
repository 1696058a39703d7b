#include "Settings/Model/ShortcutNames.h"

#include "Language/Localization.h"
#include "Platform/ShortcutKeys.h"

#include <QKeySequence>

namespace ShortcutNames {

QString keyName(int keyCode) {
    const auto key = ShortcutKeys::qtKey(keyCode);
    if (!key) {
        return QStringLiteral("?");
    }
    if (*key == Qt::Key_Space) {
        return localized(QStringLiteral("Space"));
    }
    return QKeySequence(*key).toString(QKeySequence::NativeText);
}

QString describe(int keyCode, int modifiers) {
    // Qt's order (Meta, Ctrl, Alt, Shift); the names come from the string table, so Meta reads "Super" as the
    // desktop calls it, and a translation may name the keys its own way.
    static const std::pair<int, QString> names[] = {
        {ShortcutKeys::controlMask, LOCALIZABLE("⌃")},
        {ShortcutKeys::commandMask, LOCALIZABLE("⌘")},
        {ShortcutKeys::optionMask, LOCALIZABLE("⌥")},
        {ShortcutKeys::shiftMask, LOCALIZABLE("⇧")},
    };
    QString text;
    for (const auto& [mask, glyph] : names) {
        if (modifiers & mask) {
            text += localized(glyph) + QLatin1Char('+');
        }
    }
    return text + keyName(keyCode);
}

} // namespace ShortcutNames
