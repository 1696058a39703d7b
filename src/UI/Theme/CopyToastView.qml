import QtQuick
import Quillfen

// The copy toast's capsule: a symbol and one line of text, with room around it for its shadow.
// Laid out by hand rather than by a positioner, so that its implicit size is right as soon as the
// message is set (positioners settle only before the next frame).
Item {
    id: toast

    property string message
    property string symbol
    readonly property int shadowMargin: 12

    implicitWidth: capsule.width + 2 * shadowMargin
    implicitHeight: capsule.height + 2 * shadowMargin

    Rectangle {
        id: capsule

        readonly property real contentHeight: Math.max(glyph.implicitHeight, label.implicitHeight)

        x: toast.shadowMargin
        y: toast.shadowMargin
        width: Math.ceil(16 + glyph.implicitWidth + 9 + label.implicitWidth + 16)
        height: Math.ceil(14 + contentHeight + 14)
        radius: height / 2
        color: Theme.window
        border.width: 1
        border.color: Theme.cardBorder

        QuillfenShadow {
            color: Qt.rgba(0, 0, 0, 0.16)
            radius: 8
            cornerRadius: capsule.radius
            offsetY: 2
        }

        Text {
            id: glyph

            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: SymbolIcons.glyph(toast.symbol)
            textFormat: Text.PlainText
            font: SymbolIcons.symbolFont(17)
            color: Theme.selection
        }

        Text {
            id: label

            x: glyph.x + glyph.implicitWidth + 9
            anchors.verticalCenter: parent.verticalCenter
            text: toast.message
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            font: QuillfenTypography.system(13, Font.DemiBold)
            color: Theme.chromeTextPrimary
        }
    }
}
