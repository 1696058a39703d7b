import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillfen

// Where a question would go and what it would carry, shown before anything is sent to a service
// the user has not agreed to (or not for this much). A window-modal dialog over the conversation.
Window {
    id: sheet

    property ConversationViewModel viewModel
    readonly property var request: viewModel ? viewModel.sharingRequest : ({})

    function tr(key) {
        return Language.table.string(key);
    }

    title: tr("Send to this AI service?")
    flags: Qt.Dialog
    modality: Qt.WindowModal
    visible: viewModel !== null && viewModel.awaitingConsent
    width: 460
    height: content.implicitHeight + 48
    color: Theme.window
    x: transientParent ? transientParent.x + (transientParent.width - width) / 2 : 0
    y: transientParent ? WindowPlacement.topInside(transientParent.y + 80, height,
                                                   WindowPlacement.availableArea(transientParent), 40) : 0

    onVisibleChanged: {
        if (visible)
            requestActivate();
    }
    // Closed by the window manager: the same as Cancel.
    onClosing: close => {
        close.accepted = false;
        viewModel.cancelSharing();
    }

    Shortcut {
        sequences: ["Escape"]
        onActivated: sheet.viewModel.cancelSharing()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: sheet.viewModel.approveSharing()
    }

    ColumnLayout {
        id: content
        x: 24
        y: 24
        width: sheet.width - 48
        spacing: 18

        Text {
            Layout.fillWidth: true
            text: sheet.tr("Send to this AI service?")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.system(18, Font.DemiBold)
            color: Theme.chromeTextPrimary
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5

            Text {
                Layout.fillWidth: true
                text: sheet.request.model || ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: QuillfenTypography.system(12, Font.Medium)
                color: Theme.chromeTextPrimary
            }

            PlainTextView {
                objectName: "consentEndpoint"
                Layout.fillWidth: true
                text: sheet.request.endpoint || ""
                wrapMode: TextEdit.WrapAnywhere
                font: QuillfenTypography.system(11, Font.Normal, true)
                color: Theme.chromeTextSecondary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: sheet.request.lines || []

                Text {
                    required property string modelData
                    Layout.fillWidth: true
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: QuillfenTypography.system(12)
                    color: Theme.chromeTextPrimary
                }
            }
        }

        Text {
            Layout.fillWidth: true
            text: sheet.tr("The service processes this content under its own policies. You can clear this permission in Settings → Privacy.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.system(11)
            color: Theme.chromeTextSecondary
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            T.AbstractButton {
                objectName: "privacyPolicy"
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                implicitWidth: policyLabel.implicitWidth
                implicitHeight: policyLabel.implicitHeight
                onClicked: sheet.viewModel.showPrivacyPolicy()

                contentItem: Text {
                    id: policyLabel
                    text: sheet.tr("Privacy Policy")
                    textFormat: Text.PlainText
                    font.family: QuillfenTypography.system(12).family
                    font.pointSize: QuillfenTypography.system(12).pointSize
                    font.underline: parent.hovered
                    color: Theme.selection
                }
            }

            Item {
                Layout.fillWidth: true
            }

            SheetButton {
                objectName: "cancelSharing"
                text: sheet.tr("Cancel")
                onClicked: sheet.viewModel.cancelSharing()
            }

            SheetButton {
                objectName: "agreeAndSend"
                text: sheet.tr("Agree and Send")
                prominent: true
                onClicked: sheet.viewModel.approveSharing()
            }
        }
    }
}
