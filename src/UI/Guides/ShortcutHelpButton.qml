import QtQuick
import Quillfen

// The footer's "?" button: opens the shortcut guide above itself.
QuillfenIconButton {
    id: button

    objectName: "shortcutHelp"
    size: 24
    glyphSize: 12
    symbol: "questionmark.circle"
    Accessible.name: Localization.resolvedLanguage, Localization.string("Keyboard Shortcuts & Tips")

    QuillfenTooltip {
        text: Localization.resolvedLanguage, Localization.string("Keyboard Shortcuts & Tips")
    }
}
