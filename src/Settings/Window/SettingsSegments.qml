import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// A segmented picker: one button per title, the current one filled. `chosen` carries a click.
Rectangle {
    id: segments

    property var titles: []
    property int current: 0
    property string accessibleName
    signal chosen(int index)

    implicitHeight: 26
    radius: 7
    color: Theme.pillBG
    border.color: Theme.cardBorder
    border.width: 0.5
    Accessible.name: accessibleName

    RowLayout {
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2

        Repeater {
            model: segments.titles
            delegate: AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool selected: index === segments.current
                objectName: "segment" + index
                // Equal shares of the width, whatever the titles' lengths.
                Layout.preferredWidth: 1
                Layout.fillWidth: true
                Layout.fillHeight: true
                activeFocusOnTab: true
                checkable: false
                Accessible.name: modelData
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                onClicked: segments.chosen(index)
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? Theme.cardBody : "transparent"
                    border.color: segment.activeFocus ? Theme.selection : "transparent"
                    border.width: segment.activeFocus ? 2 : 0
                }
                contentItem: Text {
                    text: segment.modelData
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    font: QuillfenTypography.control
                    color: segment.selected ? Theme.chromeTextPrimary : Theme.chromeTextSecondary
                }
            }
        }
    }
}
