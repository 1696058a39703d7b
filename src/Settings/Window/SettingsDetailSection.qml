import QtQuick
import QtQuick.Layouts
import Quillfen

// A card whose first child is its title.
SettingsDetailCard {
    id: section

    property string title

    Text {
        Layout.fillWidth: true
        text: section.title
        textFormat: Text.PlainText
        font: QuillfenTypography.title
        color: Theme.chromeTextPrimary
        Accessible.role: Accessible.Heading
    }
}
