import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The licence notices over the settings window, exactly as the resource holds them.
Popup {
    id: sheet

    property string licenseText

    function t(key) {
        return Language.table.string(key)
    }

    objectName: "licencesSheet"
    parent: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: Math.min(620, parent ? parent.width - 16 : 620)
    height: Math.min(480, parent ? parent.height - 16 : 480)
    // The notices are set at 68 columns: the sheet keeps each line whole at its size, so breaks
    // fall only where the file has them.
    padding: 24
    background: Rectangle {
        color: Theme.window
        radius: 10
        border.color: Theme.cardBorder
        border.width: 0.5
    }

    contentItem: ColumnLayout {
        spacing: 16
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
