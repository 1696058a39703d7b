import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// A titled multi-line text of the editor that grows with its lines between two limits.
ColumnLayout {
    id: area

    property string title
    property string tip
    property string text
    property int minimumLines: 1
    property int maximumLines: 4
    signal edited(string value)

    Layout.fillWidth: true
    spacing: 4

    Text {
        text: area.title
        textFormat: Text.PlainText
        font: QuillfenTypography.body
        color: Theme.chromeTextPrimary
    }
    ScrollView {
        id: scroll
        readonly property real lineHeight: Math.ceil(field.font.pixelSize * 1.35)
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(area.minimumLines, Math.min(area.maximumLines, field.lineCount)) * lineHeight + 12
        ToolTip.visible: area.tip.length > 0 && field.hovered
        ToolTip.delay: 600
        ToolTip.text: area.tip

        TextArea {
            id: field
            objectName: area.objectName + "Field"
            text: area.text
            font: QuillfenTypography.control
            wrapMode: TextEdit.Wrap
            Accessible.name: area.title
            onTextChanged: if (text !== area.text) area.edited(text)
            background: Rectangle {
                radius: 5
                color: Theme.cardBody
                border.color: field.activeFocus ? Theme.selection : Theme.cardBorder
                border.width: field.activeFocus ? 2 : 0.5
            }
        }
    }
}
