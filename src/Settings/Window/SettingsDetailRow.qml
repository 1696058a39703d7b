import QtQuick
import QtQuick.Controls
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
        id: label
        Layout.fillWidth: true
        Layout.minimumWidth: 8
        text: row.title
        textFormat: Text.PlainText
        // Wrapped text in a row layout keeps the height of its first, narrow pass.
        elide: Text.ElideRight
        font: QuillfenTypography.body
        color: Theme.chromeTextPrimary
        // A translated title too long for the row shows whole on hover.
        ToolTip.text: row.title
        ToolTip.visible: label.truncated && hover.hovered
        ToolTip.delay: 500

        HoverHandler {
            id: hover
        }
    }

    // A plain row: the controls keep their own sizes, and it follows them as they change.
    Row {
        id: controls
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        spacing: 6
    }
}
