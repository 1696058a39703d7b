import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The model editor: a window-modal sheet over the settings window. The form edits a copy; the
// footer saves it, after a connection test or without one.
Window {
    id: sheet

    property ModelEditorModel editor

    function t(key) {
        return Language.table.string(key)
    }

    title: editor.title
    flags: Qt.Dialog
    modality: Qt.WindowModal
    width: 500
    height: 400
    minimumWidth: 500
    maximumWidth: 500
    minimumHeight: 400
    maximumHeight: 400
    x: transientParent ? transientParent.x + (transientParent.width - width) / 2 : 0
    // Below the settings window's top, moved up as far as the work area needs, with room for the
    // window manager's frame above and below.
    y: transientParent ? WindowPlacement.topInside(transientParent.y + 40, height,
                                                   WindowPlacement.availableArea(transientParent), 40) : 0
    color: Theme.chat
    palette.window: Theme.chat
    palette.base: Theme.cardBody
    palette.alternateBase: Theme.pillBG
    palette.button: Theme.pillBG
    palette.mid: Theme.cardBorder
    palette.dark: Theme.cardBorder
    palette.text: Theme.chromeTextPrimary
    palette.placeholderText: Theme.chromeTextTertiary
    palette.windowText: Theme.chromeTextPrimary
    palette.buttonText: Theme.chromeTextPrimary
    palette.highlight: Theme.selection
    palette.highlightedText: Theme.onAccent

    // A fixed height that follows "More options", taller where the form needs more room to show
    // whole (wider fonts than the design's), within the screen; the limits move first, so the
    // window may follow.
    function wantedHeight() {
        const needed = Math.ceil(header.implicitHeight + formColumn.implicitHeight + footerBar.implicitHeight)
        const area = WindowPlacement.availableArea(transientParent)
        const room = area.height > 0 ? area.height - 80 : needed
        return Math.max(editor.moreOptions ? 540 : 400, Math.min(needed, room))
    }
    function fitHeight() {
        const wanted = wantedHeight()
        if (wanted > height) {
            maximumHeight = wanted
            minimumHeight = wanted
        } else {
            minimumHeight = wanted
            maximumHeight = wanted
        }
        height = wanted
    }
    Connections {
        target: sheet.editor
        function onChanged() {
            sheet.fitSoon()
        }
    }

    // The form settles its height after the fonts are measured (and again after a language change).
    function fitSoon() {
        if (height !== wantedHeight())
            fitHeight()
    }

    Component.onCompleted: {
        fitHeight()
        show()
        requestActivate()
        addressField.forceActiveFocus()
    }
    // Closed by the window manager: Cancel, except while a test runs.
    onClosing: close => {
        close.accepted = false
        if (!editor.testing)
            editor.cancel()
    }

    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.editor.cancel()
    }
    // Return is the sheet's default action wherever the focus is, except in a text that takes line breaks.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: !(sheet.activeFocusItem instanceof TextEdit)
        onActivated: sheet.validate()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: header
            Layout.fillWidth: true
            implicitHeight: heading.implicitHeight + 40
            color: Theme.window
            Text {
                id: heading
                objectName: "editorTitle"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.editor.title
                textFormat: Text.PlainText
                font: QuillfenTypography.system(16, Font.DemiBold)
                color: Theme.chromeTextPrimary
            }
        }

        ScrollView {
            id: form
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            enabled: !sheet.editor.testing
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                id: formColumn
                x: 20
                width: form.availableWidth - 40
                onImplicitHeightChanged: Qt.callLater(sheet.fitSoon)
                spacing: 14

                Item {
                    implicitHeight: 2
                }

                SettingsDetailCard {
                    SettingsDetailRow {
                        title: sheet.t("Provider")
                        SettingsPicker {
                            objectName: "providerPicker"
                            implicitWidth: 220
                            accessibleName: sheet.t("Provider")
                            model: sheet.editor.providerTitles
                            current: sheet.editor.providerIndex
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: sheet.t("Presets adapt parameters only; your API address and saved key stay unchanged.")
                            onChosen: index => sheet.editor.providerIndex = index
                        }
                    }
                    SettingsDetailRow {
                        title: sheet.t("API Address")
                        TextField {
                            id: addressField
                            objectName: "addressField"
                            width: 260
                            implicitHeight: 26
                            font: QuillfenTypography.control
                            text: sheet.editor.baseURL
                            placeholderText: "https://api.example.com/v1"
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            Accessible.name: sheet.t("API Address")
                            onTextEdited: sheet.editor.baseURL = text
                            onAccepted: sheet.validate()
                        }
                    }
                    SettingsDetailRow {
                        title: sheet.t("Model Name")
                        TextField {
                            objectName: "modelField"
                            width: 260
                            implicitHeight: 26
                            font: QuillfenTypography.control
                            text: sheet.editor.modelName
                            placeholderText: "model-id"
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            Accessible.name: sheet.t("Model Name")
                            onTextEdited: sheet.editor.modelName = text
                            onAccepted: sheet.validate()
                        }
                    }
                    SettingsDetailRow {
                        title: sheet.t("API Key")
                        TextField {
                            objectName: "keyField"
                            width: 230
                            implicitHeight: 26
                            font: QuillfenTypography.control
                            text: sheet.editor.typedKey
                            placeholderText: sheet.editor.keyPrompt
                            echoMode: sheet.editor.showsKey ? TextInput.Normal : TextInput.Password
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            Accessible.name: sheet.t("API Key")
                            onTextEdited: sheet.editor.typedKey = text
                            onAccepted: sheet.validate()
                        }
                        AbstractButton {
                            id: eye
                            objectName: "showKey"
                            implicitWidth: 24
                            implicitHeight: 26
                            activeFocusOnTab: true
                            Accessible.name: sheet.t("Show or hide key")
                            ToolTip.visible: hovered
                            ToolTip.delay: 600
                            ToolTip.text: sheet.t("Show or hide key")
                            onClicked: sheet.editor.showsKey = !sheet.editor.showsKey
                            contentItem: Text {
                                text: SymbolIcons.glyph(sheet.editor.showsKey ? "eye.slash" : "eye")
                                font: SymbolIcons.symbolFont(15)
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: eye.activeFocus ? Theme.selection : Theme.chromeTextSecondary
                            }
                            background: Item {}
                        }
                    }
                    SettingsCaption {
                        text: sheet.t("Models at the same API address share a key in this Mac's Keychain.")
                    }
                }

                AbstractButton {
                    id: moreOptions
                    objectName: "moreOptions"
                    Layout.fillWidth: true
                    implicitHeight: 28
                    activeFocusOnTab: true
                    Accessible.name: sheet.t("More options")
                    onClicked: sheet.editor.moreOptions = !sheet.editor.moreOptions
                    contentItem: Row {
                        spacing: 7
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: SymbolIcons.glyph(sheet.editor.moreOptions ? "chevron.down" : "chevron.right")
                            font: SymbolIcons.symbolFont(10)
                            color: Theme.chromeTextSecondary
                            Accessible.ignored: true
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sheet.t("More options")
                            font: QuillfenTypography.body
                            color: moreOptions.activeFocus ? Theme.selection : Theme.chromeTextPrimary
                        }
                    }
                    background: Item {}
                }

                Loader {
                    Layout.fillWidth: true
                    active: sheet.editor.moreOptions
                    visible: active
                    sourceComponent: ModelEditorOptions {
                        editor: sheet.editor
                    }
                }

                Item {
                    implicitHeight: 4
                }
            }
        }

        ModelEditorFooter {
            id: footerBar
            Layout.fillWidth: true
            editor: sheet.editor
        }
    }

    function validate() {
        if (editor.canSave)
            editor.test()
    }
}
