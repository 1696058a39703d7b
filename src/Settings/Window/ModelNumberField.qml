import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// A numeric option: its text lives in the editor by title, red while it does not parse.
RowLayout {
    id: field

    property ModelEditorModel editor
    // The English title: the label's key and the field's key in the editor.
    property string title
    property string placeholder: "Service default"
    readonly property bool invalid: editor.invalidFields.indexOf(title) >= 0

    function t(key) {
        return Language.table.string(key)
    }

    Layout.fillWidth: true
    spacing: 16

    Text {
        Layout.fillWidth: true
        text: field.t(field.title)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: QuillfenTypography.body
        color: field.enabled ? Theme.chromeTextPrimary : Theme.chromeTextTertiary
    }
    TextField {
        objectName: "number-" + field.title
        Layout.preferredWidth: 150
        implicitHeight: 26
        text: field.editor.numberTexts[field.title] || ""
        placeholderText: field.t(field.placeholder)
        horizontalAlignment: TextInput.AlignRight
        font: QuillfenTypography.control
        color: field.invalid ? "red" : Theme.chromeTextPrimary
        Accessible.name: field.t(field.title)
        onTextEdited: field.editor.setNumberText(field.title, text)
    }
}
