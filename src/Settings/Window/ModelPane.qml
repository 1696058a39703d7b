import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The Model pane: the saved models with their quick menus, the one in use, and the editor sheet.
SettingsDetailPage {
    id: pane

    function t(key) {
        return Language.table.string(key)
    }

    ModelPaneModel {
        id: paneModel
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Text {
            text: pane.t("My Models")
            textFormat: Text.PlainText
            font: QuillfenTypography.title
            color: Theme.chromeTextPrimary
            Accessible.role: Accessible.Heading
        }
        Text {
            objectName: "modelCount"
            text: paneModel.count
            font: QuillfenTypography.control
            color: Theme.chromeTextSecondary
        }
        // The editor sheet: a window of its own, made anew for each opening.
        Loader {
            active: paneModel.editor !== null
            sourceComponent: ModelEditorSheet {
                editor: paneModel.editor
                transientParent: pane.Window.window
            }
        }
        Item {
            Layout.fillWidth: true
        }
        SheetButton {
            objectName: "addModel"
            text: pane.t("Add Model")
            leftPadding: 12
            rightPadding: 12
            implicitWidth: addModelLabel.implicitWidth + leftPadding + rightPadding
            focusPolicy: Qt.StrongFocus
            contentItem: Row {
                id: addModelLabel
                spacing: 4
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: SymbolIcons.glyph("plus")
                    font: SymbolIcons.symbolFont(13)
                    color: Theme.chromeTextPrimary
                    Accessible.ignored: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: pane.t("Add Model")
                    font: QuillfenTypography.control
                    color: Theme.chromeTextPrimary
                }
            }
            onClicked: paneModel.addModel()
        }
    }

    SettingsDetailCard {
        objectName: "noModels"
        visible: paneModel.count === 0

        Column {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            spacing: 8

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: SymbolIcons.glyph("sparkles")
                font: SymbolIcons.symbolFont(24)
                color: Theme.chromeTextTertiary
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: pane.t("Add your first model")
                textFormat: Text.PlainText
                font: QuillfenTypography.title
                color: Theme.chromeTextPrimary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: pane.t("Connect a model to start asking AI.")
                textFormat: Text.PlainText
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }
        }
    }

    Repeater {
        model: paneModel.rows
        delegate: ModelRow {
            required property var modelData
            required property int index
            objectName: "modelRow" + index
            row: modelData
            models: paneModel
        }
    }

    SettingsDetailCard {
        objectName: "defaultModelCard"
        visible: paneModel.enabledTitles.length > 0 || paneModel.status.length > 0

        SettingsDetailRow {
            visible: paneModel.enabledTitles.length > 0
            title: pane.t("Use model")
            SettingsPicker {
                objectName: "useModelPicker"
                implicitWidth: Math.min(260, Math.max(160, implicitContentWidth + 40))
                accessibleName: pane.t("Use model")
                model: paneModel.enabledTitles
                current: paneModel.activeIndex
                onChosen: index => paneModel.chooseModel(index)
            }
        }
        TextEdit {
            objectName: "modelStatus"
            visible: paneModel.status.length > 0
            Layout.fillWidth: true
            text: paneModel.status
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }
        SettingsCaption {
            text: pane.t("Changes apply to your next message.")
        }
    }
}
