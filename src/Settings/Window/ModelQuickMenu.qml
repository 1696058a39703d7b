import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// A caption over a bordered menu button of a model row; the menu itself is the pane model's.
ColumnLayout {
    id: column

    property string caption
    property string label
    property string accessibleName
    property string tip
    property bool showsIndicator: true
    readonly property Item control: button
    signal pressed

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    Layout.alignment: Qt.AlignTop
    spacing: 5

    Text {
        Layout.fillWidth: true
        text: column.caption
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: QuillfenTypography.caption
        color: Theme.chromeTextSecondary
    }
    Button {
        id: button
        objectName: column.objectName + "Button"
        Layout.fillWidth: true
        implicitHeight: 24
        font: QuillfenTypography.control
        Accessible.name: column.accessibleName
        ToolTip.visible: column.tip.length > 0 && hovered
        ToolTip.delay: 600
        ToolTip.text: column.tip
        onClicked: column.pressed()
        contentItem: RowLayout {
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: column.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: QuillfenTypography.control
                color: button.enabled ? Theme.chromeTextPrimary : Theme.chromeTextTertiary
            }
            Text {
                visible: column.showsIndicator
                text: SymbolIcons.glyph("chevron.down")
                font: SymbolIcons.symbolFont(11)
                color: button.enabled ? Theme.chromeTextSecondary : Theme.chromeTextTertiary
                Accessible.ignored: true
            }
        }
    }
}
