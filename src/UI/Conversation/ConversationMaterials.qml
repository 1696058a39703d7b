import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The Materials column: one card per chosen clip; a card opens the material's preview.
Rectangle {
    id: column

    property ConversationViewModel viewModel

    function tr(key) {
        return Language.table.string(key);
    }

    color: Theme.sidebar

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 25
        anchors.bottomMargin: 16
        spacing: 18

        RowLayout {
            Layout.leftMargin: 6
            Layout.rightMargin: 6
            spacing: 7

            Text {
                text: column.tr("Materials")
                textFormat: Text.PlainText
                font: QuillfenTypography.system(12, Font.Medium)
                color: Theme.chromeTextPrimary
            }

            Rectangle {
                implicitWidth: badge.implicitWidth + 10
                implicitHeight: badge.implicitHeight + 4
                radius: 4
                color: Theme.pillBG

                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: column.viewModel ? String(column.viewModel.materials.length) : "0"
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(10, Font.Medium, true)
                    color: Theme.chromeTextSecondary
                }
            }

            Item {
                Layout.fillWidth: true
            }
        }

        ScrollView {
            id: scroller
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            Column {
                width: scroller.availableWidth
                spacing: 10

                Repeater {
                    model: column.viewModel ? column.viewModel.materials : []

                    ConversationMaterialCard {
                        required property var modelData
                        required property int index
                        width: parent.width
                        material: modelData
                        onClicked: column.viewModel.previewIndex = index
                    }
                }
            }
        }
    }
}
