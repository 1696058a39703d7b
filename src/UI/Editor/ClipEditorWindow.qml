import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// The clip editor: Cancel, the formatting bar and Save above the text, a find row on Ctrl+F, and
// the statistics line. Every decision is the document's; this file lays it out.
Window {
    id: root

    property var controller
    property TextClipEditorController editor
    property ClipEditorDocument document

    width: 760
    height: 560
    minimumWidth: 520
    minimumHeight: 380
    modality: Qt.ApplicationModal
    color: Theme.window

    onActiveChanged: {
        if (active && !findField.activeFocus)
            refocus();
    }

    function refocus() {
        textArea.forceActiveFocus();
    }

    function findNext(backwards) {
        const match = root.document.find(findField.text, backwards);
        if (match.length === 2)
            textArea.select(match[0], match[1]);
    }

    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        onActivated: root.editor.save()
    }

    Shortcut {
        sequences: ["Escape", "Ctrl+W"]
        onActivated: {
            if (findRow.visible && findField.activeFocus) {
                findRow.visible = false;
                root.refocus();
            } else {
                root.editor.cancel();
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+F"
        onActivated: {
            findRow.visible = true;
            findField.forceActiveFocus();
            findField.selectAll();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 14
        anchors.bottomMargin: 16
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            spacing: 10

            BarFooterButton {
                objectName: "cancel"
                kind: "secondary"
                title: root.document.cancelTitle
                labelFont: QuillfenTypography.control
                onClicked: root.editor.cancel()
            }

            Item {
                Layout.fillWidth: true
            }

            Rectangle {
                objectName: "formatBar"
                implicitWidth: formatRow.implicitWidth + 8
                implicitHeight: formatRow.implicitHeight + 8
                radius: 10
                color: Theme.pillBG

                Row {
                    id: formatRow

                    anchors.centerIn: parent
                    spacing: 2

                    Repeater {
                        model: root.document.formatSymbols

                        ClipEditorFormatButton {
                            required property int index
                            required property string modelData

                            objectName: "format_" + modelData
                            symbol: modelData
                            tooltip: root.document.formatTooltips[index] || ""
                            formatState: root.document.formatStates[index] || 0
                            enabled: !root.document.loading
                            onClicked: {
                                root.document.toggle(index);
                                root.refocus();
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }

            BarFooterButton {
                objectName: "save"
                kind: "primary"
                enabled: root.document.saveEnabled
                title: root.document.saveTitle
                labelFont: QuillfenTypography.control
                onClicked: root.editor.save()

                QuillfenTooltip {
                    text: root.document.saveTooltip
                }
            }
        }

        RowLayout {
            id: findRow

            objectName: "findRow"
            visible: false
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 6

            TextField {
                id: findField

                objectName: "findField"
                Layout.fillWidth: true
                font: QuillfenTypography.system(13)
                color: Theme.chromeTextPrimary
                placeholderText: Language.table.string("Find")
                placeholderTextColor: Theme.chromeTextTertiary
                background: Rectangle {
                    radius: 7
                    color: Theme.fieldBG
                    border.width: 1
                    border.color: findField.activeFocus ? Theme.selection : Theme.cardBorder
                }
                onAccepted: root.findNext(false)
                Keys.onPressed: event => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & Qt.ShiftModifier)) {
                        root.findNext(true);
                        event.accepted = true;
                    }
                }
            }

            ClipEditorFormatButton {
                symbol: "chevron.left"
                tooltip: Language.table.string("Previous")
                onClicked: root.findNext(true)
            }

            ClipEditorFormatButton {
                symbol: "chevron.right"
                tooltip: Language.table.string("Next")
                onClicked: root.findNext(false)
            }

            BarFooterButton {
                title: Language.table.string("Done")
                onClicked: {
                    findRow.visible = false;
                    root.refocus();
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 12
            Layout.minimumHeight: 260
            radius: 10
            color: Theme.cardBody
            border.width: 1
            border.color: Theme.cardBorder
            clip: true

            ScrollView {
                anchors.fill: parent
                anchors.margins: 1

                TextArea {
                    id: textArea

                    objectName: "editorText"
                    textFormat: TextEdit.RichText
                    wrapMode: TextEdit.Wrap
                    persistentSelection: true
                    selectByMouse: true
                    focus: true
                    padding: 12
                    font: QuillfenTypography.system(17)
                    color: Theme.chromeTextPrimary
                    selectionColor: Theme.selectedTextBackground
                    selectedTextColor: Theme.selectedTextForeground
                    background: null
                    readOnly: root.document.loading
                    Component.onCompleted: root.document.textDocument = textDocument
                    // A long text's layout breaks are not the clip's: the document copies it.
                    Keys.onPressed: event => {
                        if (!root.document.grouped)
                            return;
                        const cut = event.matches(StandardKey.Cut);
                        if (cut || event.matches(StandardKey.Copy))
                            root.document.copySelection(cut);
                        else if (event.matches(StandardKey.Undo))
                            root.document.undo();
                        else if (event.matches(StandardKey.Redo))
                            root.document.redo();
                        else
                            return;
                        event.accepted = true;
                    }
                    onSelectionStartChanged: root.document.setSelection(selectionStart, selectionEnd)
                    onSelectionEndChanged: root.document.setSelection(selectionStart, selectionEnd)
                    onCursorPositionChanged: root.document.setSelection(selectionStart, selectionEnd)
                }
            }

            Text {
                objectName: "loading"
                anchors.centerIn: parent
                visible: root.document.loading
                text: root.document.loadingTitle
                textFormat: Text.PlainText
                font: QuillfenTypography.system(15)
                color: Theme.chromeTextSecondary
            }
        }

        Text {
            objectName: "stats"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.leftMargin: 4
            Layout.rightMargin: 4
            Layout.preferredHeight: 18
            text: root.document.statsText
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: QuillfenTypography.system(13)
            color: Theme.chromeTextSecondary
        }
    }
}
