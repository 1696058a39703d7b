import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The licence notices, exactly as the resource holds them, in a window-modal sheet of its own over
// the settings window: at 620 points it is wider than that fixed 600-point window could hold.
Window {
    id: sheet

    property string licenseText
    // Asked each time the sheet opens.
    signal aboutToShow

    function t(key) {
        return Language.table.string(key)
    }
    function open() {
        aboutToShow()
        place()
        show()
        requestActivate()
        closeButton.forceActiveFocus()
    }

    // Over the settings window, inside the work area with room for the window manager's frame:
    // shorter where the work area is (the notices scroll), moved in from an edge it would cross.
    function place() {
        const area = WindowPlacement.availableArea(transientParent)
        const tall = area.height > 0 ? Math.max(160, Math.min(480, area.height - 2 * frameRoom)) : 480
        if (tall > height) {
            maximumHeight = tall
            minimumHeight = tall
        } else {
            minimumHeight = tall
            maximumHeight = tall
        }
        height = tall
        if (!transientParent)
            return
        const wantedX = transientParent.x + (transientParent.width - width) / 2
        x = area.width > 0 ? Math.max(area.x + sideRoom, Math.min(wantedX, area.x + area.width - width - sideRoom))
                           : wantedX
        y = WindowPlacement.topInside(transientParent.y + 20, height, area, frameRoom)
    }
    readonly property int frameRoom: 40
    readonly property int sideRoom: 8

    objectName: "licencesSheet"
    title: t("Third-Party Licenses")
    flags: Qt.Dialog
    modality: Qt.WindowModal
    // The notices are set at 68 columns: the sheet keeps each line whole at its size, so breaks
    // fall only where the file has them.
    width: 620
    height: 480
    minimumWidth: 620
    maximumWidth: 620
    minimumHeight: 480
    maximumHeight: 480
    color: Theme.window
    palette.window: Theme.window
    palette.button: Theme.pillBG
    palette.mid: Theme.cardBorder
    palette.dark: Theme.cardBorder
    palette.text: Theme.chromeTextPrimary
    palette.windowText: Theme.chromeTextPrimary
    palette.buttonText: Theme.chromeTextPrimary
    palette.highlight: Theme.selection
    palette.highlightedText: Theme.onAccent

    Shortcut {
        sequence: StandardKey.Cancel
        onActivated: sheet.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        Keys.onEscapePressed: sheet.close()
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: sheet.t("Third-Party Licenses")
                textFormat: Text.PlainText
                font.pixelSize: 15
                font.weight: Font.Medium
                color: Theme.chromeTextPrimary
            }
            Button {
                id: closeButton
                objectName: "closeLicences"
                text: sheet.t("Close")
                font: QuillfenTypography.control
                onClicked: sheet.close()
            }
        }
        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            PlainTextView {
                id: licenceText

                objectName: "licenceText"
                width: scroll.availableWidth
                // The scroll bar lies over the view's right edge.
                rightPadding: scroll.ScrollBar.vertical.width + 4
                text: sheet.licenseText
                font: QuillfenTypography.system(12, Font.Normal, true)

                TextLineSpacing {
                    document: licenceText.textDocument
                    extra: 4
                }
            }
        }
    }
}
