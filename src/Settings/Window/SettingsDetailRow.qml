import QtQuick
import QtQuick.Layouts
import Quillfen

// A title at the leading edge and its control(s) at the trailing edge.
RowLayout {
    id: row

    property string title
    default property alias content: controls.data

    Layout.fillWidth: true
    spacing: 16

    Text {
        Layout.fillWidth: true
        Layout.minimumWidth: 8
        text: row.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: QuillfenTypography.body
        color: Theme.chromeTextPrimary
    }

    RowLayout {
        id: controls
        spacing: 6
    }
}
