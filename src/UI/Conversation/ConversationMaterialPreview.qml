import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The whole of one material: its image fitted to the window, or its text to scroll and select.
Window {
    id: preview

    property ConversationViewModel viewModel
    readonly property var material: viewModel && viewModel.previewIndex >= 0
                                    ? viewModel.materials[viewModel.previewIndex] : ({})

    function tr(key) {
        return Language.table.string(key);
    }

    title: material.title || ""
    flags: Qt.Dialog
    modality: Qt.WindowModal
    visible: viewModel !== null && viewModel.previewIndex >= 0
    width: 640
    height: 480
    color: Theme.window
    x: transientParent ? transientParent.x + (transientParent.width - width) / 2 : 0
    y: transientParent ? transientParent.y + (transientParent.height - height) / 2 : 0

    onVisibleChanged: {
        if (visible)
            requestActivate();
    }
    onClosing: close => {
        close.accepted = false;
        viewModel.previewIndex = -1;
    }

    Shortcut {
        sequences: ["Escape"]
        onActivated: preview.viewModel.previewIndex = -1
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: preview.material.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: QuillfenTypography.title
                color: Theme.chromeTextPrimary
            }

            QuillfenIconButton {
                symbol: "xmark"
                Accessible.name: preview.tr("Close")
                onClicked: preview.viewModel.previewIndex = -1

                QuillfenTooltip {
                    text: preview.tr("Close") + " · Esc"
                }
            }
        }

        MaterialPicture {
            id: picture
            Layout.fillWidth: true
            Layout.fillHeight: true
            imageData: preview.material.imageData || ""
            visible: preview.material.hasImage === true && valid
        }

        ScrollView {
            id: scroller
            visible: !picture.visible
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            PlainTextView {
                width: scroller.availableWidth
                text: preview.material.text || ""
            }
        }
    }
}
