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
    // A symbol drawn before the button's text, by its SymbolIcons name; none when empty.
    property string buttonSymbol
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
        id: headerButton
        objectName: header.buttonName
        text: header.buttonText
        enabled: header.buttonEnabled
        font: QuillfenTypography.control
        contentItem: Row {
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: header.buttonSymbol.length > 0
                text: header.buttonSymbol.length > 0 ? SymbolIcons.glyph(header.buttonSymbol) : ""
                font: SymbolIcons.symbolFont(13)
                color: headerButton.palette.buttonText
                Accessible.ignored: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: header.buttonText
                textFormat: Text.PlainText
                font: QuillfenTypography.control
                color: headerButton.palette.buttonText
            }
        }
        onClicked: header.clicked()
    }
}
