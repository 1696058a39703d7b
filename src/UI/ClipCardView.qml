import QtQuick
import Quillfen

// One clip as a card of the Paste Bar's strip. Every decision comes from `model`; the Paste Bar
// sets the clip, the index and the selection.
Item {
    id: card

    property alias clipID: cardModel.clipID
    property alias index: cardModel.index
    property alias selected: cardModel.selected
    readonly property ClipCardModel model: cardModel
    property string imageSource

    signal pasteRequested(var clipID)

    width: 232
    height: 208
    z: selected ? 1 : 0

    Accessible.role: Accessible.Button
    Accessible.name: cardModel.accessibilityLabel
    Accessible.description: cardModel.accessibilityValue + ". " + cardModel.accessibilityHint
    Accessible.onPressAction: cardModel.click(0)

    ClipCardModel {
        id: cardModel
        dark: Theme.dark
        hovering: hover.hovered
        onPasteRequested: id => card.pasteRequested(id)
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedModifiers: Qt.KeyboardModifierMask
        onTapped: (eventPoint, button) => cardModel.click(point.modifiers)
    }

    Rectangle {
        // The selection halo behind the card.
        anchors.fill: parent
        anchors.margins: -1
        radius: 14
        color: Theme.selection
        opacity: card.selected ? 1 : 0
        Behavior on opacity { SpringAnimation { spring: 4; damping: 0.72 } }
    }

    Item {
        anchors.fill: parent

        QuillfenShadow {
            color: Qt.rgba(Theme.chromeTextPrimary.r, Theme.chromeTextPrimary.g, Theme.chromeTextPrimary.b,
                           hover.hovered ? 0.10 : 0.06)
            radius: hover.hovered ? 7 : 4
            cornerRadius: 13
            offsetY: 3
            Behavior on radius { NumberAnimation { duration: 140; easing.type: Easing.OutQuad } }
        }
    }

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 13
        color: cardModel.surface
        clip: true
        border.width: card.selected ? 1.5 : 1
        border.color: card.selected ? Theme.selection : Theme.cardBorder

        Rectangle {
            x: 0
            y: 14
            width: 3
            height: 24
            radius: 1.5
            color: cardModel.accent
        }

        Item {
            id: frame
            anchors.fill: parent
            anchors.margins: 14

            ClipCardHeader {
                id: header
                width: parent.width
                model: cardModel
            }

            ClipCardContent {
                anchors.top: header.bottom
                anchors.topMargin: 10
                anchors.bottom: footer.top
                anchors.bottomMargin: 10
                width: parent.width
                model: cardModel
                imageSource: card.imageSource
            }

            ClipCardFooter {
                id: footer
                anchors.bottom: parent.bottom
                width: parent.width
                model: cardModel
            }
        }
    }
}
