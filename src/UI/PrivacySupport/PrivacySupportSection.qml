import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// A titled group of plain-text paragraphs on a card, with an optional button as its last row.
SettingsDetailCard {
    id: section

    property string title
    property var paragraphs: []
    property string buttonText
    property string buttonName
    signal buttonClicked

    spacing: 8

    Text {
        Layout.fillWidth: true
        text: section.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: QuillfenTypography.title
        color: Theme.chromeTextPrimary
    }
    Repeater {
        model: section.paragraphs
        delegate: PlainTextView {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            font: QuillfenTypography.body
        }
    }
    Button {
        objectName: section.buttonName
        visible: section.buttonText.length > 0
        text: section.buttonText
        font: QuillfenTypography.control
        onClicked: section.buttonClicked()
    }
}
