import QtQuick
import Quillfen

// The shared chrome pieces side by side, for the screenshot test.
Window {
    id: page

    width: 600
    height: 300
    color: Theme.window

    Column {
        x: 64
        y: 56
        spacing: 18

        Row {
            spacing: 12

            QuillfenIconButton {
                objectName: "hoveredButton"
                size: 32
                bordered: true
                symbol: "arrow.uturn.backward"
                QuillfenTooltip { text: "Undo last deletion" }
            }
            QuillfenIconButton { size: 32; bordered: true; symbol: "checkmark.icloud.fill"; glyphSize: 15; glyphColor: Theme.selection }
            QuillfenIconButton { size: 32; symbol: "ellipsis" }
            QuillfenIconButton { size: 32; bordered: true; symbol: "trash"; enabled: false }
            QuillfenIconButton { size: 26; symbol: "plus" }
            QuillfenMark { width: 32; height: 32 }
            QuillfenCut { width: 32; height: 32; color: Theme.chromeTextPrimary }
        }

        CopyToastView {
            message: "Copied to Clipboard"
            symbol: "checkmark.circle.fill"
        }

        Row {
            spacing: 10

            Repeater {
                model: ["org.gnome.Notes", "code", "org.gnome.Evolution.Mail", "firefox", ""]
                Rectangle {
                    required property string modelData
                    readonly property var colors: Theme.cardColorsFor(modelData, 0, "#FF7D60", Theme.dark)
                    width: 88
                    height: 40
                    radius: 8
                    color: colors.surface
                    border.color: Theme.cardBorder
                    Rectangle { x: 8; y: 12; width: 16; height: 16; radius: 4; color: parent.colors.accent }
                    Text {
                        x: 30; y: 12
                        text: parent.modelData === "" ? "none" : parent.modelData.split(".").pop()
                        textFormat: Text.PlainText
                        font: QuillfenTypography.caption
                        color: Theme.cardTextSecondary
                    }
                }
            }
        }

        Row {
            spacing: 14
            Text { text: "Hero"; textFormat: Text.PlainText; font: QuillfenTypography.hero; color: Theme.chromeTextPrimary }
            Text { text: "Body text"; textFormat: Text.PlainText; font: QuillfenTypography.body; color: Theme.chromeTextSecondary }
            Text { text: "func code()"; textFormat: Text.PlainText; font: QuillfenTypography.code; color: Theme.chromeTextTertiary }
            Text { text: "Warning"; textFormat: Text.PlainText; font: QuillfenTypography.control; color: Theme.warning }
        }
    }
}
