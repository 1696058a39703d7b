import QtQuick
import QtQuick.Controls

// A tool tip that shows its text as written, for texts that name things from outside (an application's name from
// its desktop file): the style's own tool tip reads a text that looks like markup as markup.
ToolTip {
    id: tip
    contentItem: Text {
        text: tip.text
        font: tip.font
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: tip.palette.toolTipText
    }
}
