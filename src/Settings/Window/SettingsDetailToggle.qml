import QtQuick
import QtQuick.Controls
import Quillfen

// A row whose control is a switch; `toggled` carries the user's flip, `checked` follows the model.
SettingsDetailRow {
    id: toggle

    property bool checked
    signal toggled(bool on)

    SettingsSwitch {
        objectName: "switch"
        value: toggle.checked
        accessibleName: toggle.title
        onFlipped: on => toggle.toggled(on)
    }
}
