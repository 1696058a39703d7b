import QtQuick
import Quillfen

// The footer's "?" button: opens the shortcut guide above itself.
QuillfenIconButton {
    id: button

    objectName: "shortcutHelp"
    size: 24
    glyphSize: 12
    symbol: "questionmark.circle"
    Accessible.name: Language.table.string("Keyboard Shortcuts & Tips")

    QuillfenTooltip {
        text: Language.table.string("Keyboard Shortcuts & Tips")
    }
}
