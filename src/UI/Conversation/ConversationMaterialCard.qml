import QtQuick
import QtQuick.Templates as T
import Quillfen

// One material: its source application, and its image or the start of its text.
T.AbstractButton {
    id: card

    property var material: ({})

    function tr(key) {
        return Language.table.string(key);
    }

    implicitHeight: face.implicitHeight + 28
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    Accessible.name: tr("Preview material: %@").replace("%@", material.title || "")

    background: Rectangle {
        radius: 12
        color: Theme.cardBody
        border.width: 1
        border.color: Qt.rgba(Theme.cardBorder.r, Theme.cardBorder.g, Theme.cardBorder.b, 0.65)
    }

    contentItem: Item {
        Column {
            id: face
            x: 14
            y: 14
            width: card.width - 28
            spacing: 14

            Row {
                width: parent.width
                spacing: 8

                MaterialPicture {
                    width: 21
                    height: 21
                    appIcon: true
                    bundleID: card.material.sourceBundleID || ""
                    anchors.verticalCenter: parent.verticalCenter
                }

                Text {
                    width: parent.width - 21 - 8 - 8 - arrow.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.material.source || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: QuillfenTypography.system(12, Font.Medium)
                    color: Theme.chromeTextPrimary
                }

                Text {
                    id: arrow
                    anchors.verticalCenter: parent.verticalCenter
                    text: SymbolIcons.glyph("arrow.up.right")
                    font: SymbolIcons.symbolFont(10)
                    color: Theme.chromeTextTertiary
                }
            }

            MaterialPicture {
                id: picture
                width: parent.width
                height: 122
                imageData: card.material.imageData || ""
                visible: card.material.hasImage === true && valid
            }

            Text {
                width: parent.width
                visible: !picture.visible && card.material.hasText === true
                text: card.material.text || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 5
                elide: Text.ElideRight
                lineHeight: 1.3
                font: card.material.isCode ? QuillfenTypography.code : QuillfenTypography.source
                color: Theme.chromeTextSecondary
            }
        }
    }

    QuillfenTooltip {
        text: card.tr("Click to preview the full material")
    }
}
