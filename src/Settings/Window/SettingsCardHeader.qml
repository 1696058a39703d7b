import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// A card's title with its one small button at the trailing edge.
RowLayout {
    id: header

    property string title
    property string buttonText
    property string buttonName
    property bool buttonEnabled: true
    signal clicked

    Layout.fillWidth: true
    spacing: 12

    Text {
        Layout.fillWidth: true
        Layout.minimumWidth: 8
        text: header.title
        textFormat: Text.PlainText
        // Wrapped text in a row layout keeps the height of its first, narrow pass.
        elide: Text.ElideRight
        font: QuillfenTypography.title
        color: Theme.chromeTextPrimary
    }
    Button {
        objectName: header.buttonName
        text: header.buttonText
        enabled: header.buttonEnabled
        font: QuillfenTypography.control
        onClicked: header.clicked()
    }
}
