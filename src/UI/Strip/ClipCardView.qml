import QtQuick
import Quillfen

// One clip as a card of the Paste Bar's strip. Every decision comes from `model`; the Paste Bar
// sets the clip, the index and the selection.
Item {
    id: card

    property alias clipID: cardModel.clipID
    property alias index: cardModel.index
    property alias selected: cardModel.selected
    property alias colorTheme: cardModel.colorTheme
    property alias accentHex: cardModel.accentHex
    property alias quickPasteModifier: cardModel.quickPasteModifier
    // Raised by the strip when the clip changed under the same identifier.
    property int itemRevision: 0
    readonly property ClipCardModel model: cardModel
    readonly property ClipCardPreviewLoader previews: loader

    signal pasteRequested(var clipID)
    // A right-click; the menu belongs to whoever shows it.
    signal contextMenuRequested(string clipID, point scenePosition)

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
        itemRevision: card.itemRevision
        previewFailed: loader.previewFailed
        fileMissing: loader.fileMissing
        onPasteRequested: id => card.pasteRequested(id)
    }

    ClipCardPreviewLoader {
        id: loader
        clipID: cardModel.clipID
        itemRevision: card.itemRevision
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedModifiers: Qt.KeyboardModifierMask
        onTapped: (eventPoint, button) => cardModel.click(point.modifiers)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint, button) => card.contextMenuRequested(cardModel.clipID, eventPoint.scenePosition)
    }

    DragHandler {
        // Carries the clip out of the bar; the drag runs once this press has been delivered.
        target: null
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: {
            if (active)
                Qt.callLater(cardModel.startDrag);
        }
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
                imageSource: loader.imageSource
                fileIcon: loader.fileIconSource
            }

            ClipCardFooter {
                id: footer
                anchors.bottom: parent.bottom
                width: parent.width
                model: cardModel
                sourceIcon: loader.sourceIconSource
            }
        }
    }
}
