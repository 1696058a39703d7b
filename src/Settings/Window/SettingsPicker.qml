import QtQuick
import QtQuick.Controls
import Quillfen

// A menu picker over a list of titles; `chosen` carries the user's pick, `current` follows the model.
ComboBox {
    id: picker

    property int current: 0
    property string accessibleName
    signal chosen(int index)

    implicitHeight: 26
    currentIndex: current
    font: QuillfenTypography.control
    Accessible.name: accessibleName
    onActivated: index => {
        currentIndex = Qt.binding(() => picker.current)
        picker.chosen(index)
    }
}
