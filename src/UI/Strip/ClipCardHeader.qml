import QtQuick
import Quillfen

// The card's header: type badge, type title, recognised-text badge and the selection check.
Item {
    id: header

    required property ClipCardModel model

    height: 24

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7

        Rectangle {
            width: 24
            height: 24
            radius: 6
            color: Qt.rgba(header.model.accent.r, header.model.accent.g, header.model.accent.b, 0.11)

            Text {
                anchors.centerIn: parent
                text: SymbolIcons.glyph(header.model.typeSymbol)
                font: SymbolIcons.symbolFont(11)
                color: Theme.cardTextSecondary
            }
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: header.model.typeTitle
            textFormat: Text.PlainText
            font: QuillfenTypography.caption
            color: Theme.cardTextSecondary
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: header.model.showsRecognizedTextBadge
            text: SymbolIcons.glyph("text.viewfinder")
            font: SymbolIcons.symbolFont(10)
            color: Theme.cardTextTertiary
            Accessible.name: Language.table.string("Recognized Text")

            QuillfenTooltip {
                text: Language.table.string("Text in this image is searchable.")
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        radius: 8
        color: Theme.selection
        opacity: header.model.selected ? 1 : 0

        Text {
            anchors.centerIn: parent
            text: SymbolIcons.glyph("checkmark")
            font: SymbolIcons.symbolFont(8)
            color: Theme.onAccent
        }
    }
}
