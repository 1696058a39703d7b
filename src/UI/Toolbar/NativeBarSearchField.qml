import QtQuick
import Quillfen

// The bar's search field: a single-line input bound to the bar's search text. The coordinator
// decides which keys leave the field and keeps the text in step; this file only wires it up.
Item {
    id: root

    // The bar's search text; edits come back through textEdited.
    property string text
    property BarSearchFieldBridge bridge
    property string accessibilityLabel

    signal textEdited(string text)
    signal began
    signal ended
    signal submitted
    signal cancelled
    signal tabbed(bool backwards)
    signal returnToClips

    implicitWidth: 120
    implicitHeight: 20

    BarSearchFieldCoordinator {
        id: coordinator

        field: input
        bridge: root.bridge
        boundText: root.text
        onTextEdited: text => root.textEdited(text)
        onBegan: root.began()
        onEnded: root.ended()
        onSubmitted: root.submitted()
        onCancelled: root.cancelled()
        onTabbed: backwards => root.tabbed(backwards)
        onReturnToClips: root.returnToClips()
    }

    TextInput {
        id: input

        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        selectByMouse: true
        // The selection outlives a focus change, so leaving the field records what the user chose.
        persistentSelection: true
        activeFocusOnTab: false
        font: QuillfenTypography.system(13)
        color: Theme.chromeTextPrimary
        selectionColor: Theme.selectedTextBackground
        selectedTextColor: Theme.selectedTextForeground
        cursorDelegate: Rectangle {
            width: 1
            color: Theme.selection
            visible: input.cursorVisible
        }

        Accessible.role: Accessible.EditableText
        // Read through the table, so that the name it falls back to follows a live switch.
        Accessible.name: Language.table && coordinator.accessibilityName(root.accessibilityLabel)

        Keys.onPressed: event => event.accepted = coordinator.handleKey(event.key, event.modifiers)
        onTextEdited: coordinator.fieldTextEdited(text)
        onActiveFocusChanged: coordinator.editingChanged(activeFocus)

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: input.text.length === 0 && input.preeditText.length === 0
            text: Language.table.string("Search…")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: input.font
            color: Theme.chromeTextTertiary
        }
    }
}
