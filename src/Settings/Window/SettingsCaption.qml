import QtQuick
import QtQuick.Layouts
import Quillfen

// A caption of a settings page, wrapped in full.
Text {
    Layout.fillWidth: true
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font: QuillfenTypography.caption
    color: Theme.chromeTextSecondary
}
