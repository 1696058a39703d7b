import QtQuick
import QtQuick.Controls
import Quillfen

// A small switch in the program's colours. The model stays the owner of the value: a flip is
// reported, and the switch shows whatever the model then holds.
Switch {
    id: control

    // The owner's value; a flip is reported and the switch then shows this again.
    property bool value
    property string accessibleName
    signal flipped(bool on)

    checked: value
    padding: 0
    implicitWidth: 34
    implicitHeight: 20
    Accessible.name: accessibleName
    onToggled: {
        const wanted = checked
        checked = Qt.binding(() => control.value)
        control.flipped(wanted)
    }

    indicator: Rectangle {
        implicitWidth: 34
        implicitHeight: 20
        radius: 10
        // A switch that cannot be turned is drawn faded, as the other disabled controls are.
        opacity: control.enabled ? 1 : 0.4
        color: control.checked ? Theme.selection : Theme.pillBG
        border.color: control.activeFocus ? Theme.selection : Theme.cardBorder
        border.width: control.activeFocus ? 2 : 0.5

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: 16
            height: 16
            radius: 8
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.15)
            Behavior on x {
                NumberAnimation {
                    duration: 120
                }
            }
        }
    }
    contentItem: Item {}
}
