import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The editor's option sections: thinking, context and output, and the advanced parameters, which
// start collapsed each time the sections are shown.
ColumnLayout {
    id: options

    property ModelEditorModel editor
    property bool advancedOpen: false

    function t(key) {
        return Language.table.string(key)
    }

    spacing: 14

    SettingsDetailSection {
        title: options.t("Thinking")
        SettingsDetailRow {
            title: options.t("Thinking mode")
            SettingsPicker {
                objectName: "thinkingPicker"
                implicitWidth: 180
                accessibleName: options.t("Thinking mode")
                model: options.editor.thinkingTitles
                current: options.editor.thinkingIndex
                onChosen: index => options.editor.thinkingIndex = index
            }
        }
        SettingsDetailRow {
            visible: options.editor.showsBudgetControl
            title: options.t("Thinking control")
            SettingsPicker {
                objectName: "thinkingControlPicker"
                implicitWidth: 180
                accessibleName: options.t("Thinking control")
                model: [options.t("Effort"), options.t("Token budget")]
                current: options.editor.budgetMode ? 1 : 0
                onChosen: index => options.editor.budgetMode = index === 1
            }
        }
        ModelNumberField {
            visible: options.editor.showsBudgetField
            editor: options.editor
            title: QT_TR_NOOP("Thinking budget (tokens)")
        }
        SettingsDetailRow {
            visible: options.editor.showsEffort
            title: options.t("Thinking effort")
            SettingsPicker {
                objectName: "effortPicker"
                implicitWidth: 180
                accessibleName: options.t("Thinking effort")
                model: options.editor.effortTitles
                current: options.editor.effortIndex
                onChosen: index => options.editor.effortIndex = index
            }
        }
        SettingsCaption {
            text: options.t("Available modes and effort levels depend on the model. Test your configuration before saving.")
        }
    }

    SettingsDetailSection {
        title: options.t("Context & output")
        ModelNumberField {
            editor: options.editor
            title: QT_TR_NOOP("Output limit (tokens)")
        }
        ModelNumberField {
            editor: options.editor
            title: QT_TR_NOOP("Context budget (estimated tokens)")
        }
        ModelNumberField {
            editor: options.editor
            title: QT_TR_NOOP("Previous turns")
            placeholder: QT_TR_NOOP("All available")
        }
        SettingsCaption {
            text: options.t("Older turns are removed first; your current question and selected materials stay. Token estimates vary by model. Leave blank for defaults; 0 previous turns sends only the current question and materials.")
        }
    }

    SettingsDetailCard {
        AbstractButton {
            id: disclosure
            objectName: "advancedParameters"
            Layout.fillWidth: true
            implicitHeight: 24
            activeFocusOnTab: true
            Accessible.name: options.t("Advanced parameters")
            onClicked: options.advancedOpen = !options.advancedOpen
            contentItem: Row {
                spacing: 7
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: SymbolIcons.glyph(options.advancedOpen ? "chevron.down" : "chevron.right")
                    font: SymbolIcons.symbolFont(10)
                    color: Theme.chromeTextSecondary
                    Accessible.ignored: true
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: options.t("Advanced parameters")
                    font: QuillfenTypography.body
                    color: disclosure.activeFocus ? Theme.selection : Theme.chromeTextPrimary
                }
            }
            background: Item {}
        }

        ColumnLayout {
            visible: options.advancedOpen
            Layout.fillWidth: true
            spacing: 12

            SettingsDetailToggle {
                title: options.t("Supports image input")
                checked: options.editor.supportsImages
                onToggled: on => options.editor.supportsImages = on
            }
            Repeater {
                model: [QT_TR_NOOP("Temperature"), QT_TR_NOOP("Top P"), QT_TR_NOOP("Presence penalty"),
                    QT_TR_NOOP("Frequency penalty")]
                delegate: ModelNumberField {
                    required property string modelData
                    editor: options.editor
                    title: modelData
                    enabled: options.editor.samplingEnabled
                }
            }
            SettingsCaption {
                visible: !options.editor.samplingEnabled
                text: options.t("Sampling parameters follow the model while thinking is on.")
            }
            ModelNumberField {
                editor: options.editor
                title: QT_TR_NOOP("Seed")
            }
            ModelEditorTextArea {
                objectName: "stopSequences"
                title: options.t("Stop sequences")
                tip: options.t("One sequence per line, up to four. Leave blank to follow the service.")
                minimumLines: 1
                maximumLines: 4
                text: options.editor.stopSequences
                onEdited: value => options.editor.stopSequences = value
            }
            ModelEditorTextArea {
                objectName: "responseInstructions"
                title: options.t("Response instructions")
                minimumLines: 2
                maximumLines: 5
                text: options.editor.systemPrompt
                onEdited: value => options.editor.systemPrompt = value
            }
            SettingsDetailRow {
                title: options.t("Request timeout")
                SpinBox {
                    objectName: "timeoutSpinBox"
                    implicitHeight: 26
                    from: 10
                    to: 900
                    stepSize: 10
                    value: options.editor.timeoutSeconds
                    font: QuillfenTypography.control
                    textFromValue: (value, locale) => options.editor.timeoutText(value)
                    Accessible.name: options.t("Request timeout")
                    onValueModified: options.editor.timeoutSeconds = value
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SettingsCaption {
                    text: options.t("Leave optional values blank to follow the service.")
                }
                AbstractButton {
                    id: reset
                    objectName: "resetOptions"
                    implicitWidth: 26
                    implicitHeight: 26
                    activeFocusOnTab: true
                    Accessible.name: options.t("Reset model options")
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: options.t("Reset model options")
                    onClicked: options.editor.resetOptions()
                    contentItem: Text {
                        text: SymbolIcons.glyph("arrow.counterclockwise")
                        font: SymbolIcons.symbolFont(15)
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: reset.activeFocus ? Theme.selection : Theme.chromeTextSecondary
                    }
                    background: Item {}
                }
            }
        }
    }
}
