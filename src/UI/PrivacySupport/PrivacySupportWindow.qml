import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The Privacy & Support window: the page picker, the policy or the help page, then the contact
// section. Policy texts are shown exactly as the document holds them.
Window {
    id: window

    property QtObject controller
    property PrivacySupportWindowController model

    function t(key) {
        return Language.table.string(key)
    }

    width: 620
    height: 610
    minimumWidth: 500
    minimumHeight: 420
    color: Theme.chat

    Shortcut {
        sequence: "Escape"
        onActivated: window.model.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 12
            Text {
                text: window.t("Privacy & Support")
                textFormat: Text.PlainText
                font: QuillfenTypography.body
                color: Theme.chromeTextPrimary
            }
            SettingsSegments {
                objectName: "pagePicker"
                Layout.fillWidth: true
                accessibleName: window.t("Privacy & Support")
                titles: [window.t("Privacy Policy"), window.t("Help & Support")]
                current: window.model.page === "support" ? 1 : 0
                onChosen: index => window.model.page = index === 1 ? "support" : "privacy"
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                width: scroll.availableWidth - 40
                x: 20
                spacing: 18

                // The policy.
                ColumnLayout {
                    objectName: "policy"
                    visible: window.model.page === "privacy" && window.model.hasDocument
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: window.model.lead
                        delegate: PlainTextView {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            font: QuillfenTypography.body
                        }
                    }
                    PlainTextView {
                        objectName: "updatedLine"
                        Layout.fillWidth: true
                        text: window.model.updatedLine
                        font: QuillfenTypography.caption
                        color: Theme.chromeTextSecondary
                    }
                    Repeater {
                        model: window.model.sections
                        delegate: PrivacySupportSection {
                            required property var modelData
                            Layout.fillWidth: true
                            title: modelData.title
                            paragraphs: modelData.paragraphs
                        }
                    }
                }

                PrivacySupportSection {
                    objectName: "missingPolicy"
                    visible: window.model.page === "privacy" && !window.model.hasDocument
                    Layout.fillWidth: true
                    title: window.t("Privacy Policy")
                    paragraphs: [window.t("The privacy policy file is missing or invalid. Please open the online policy or contact support.")]
                }

                // The help page.
                ColumnLayout {
                    objectName: "help"
                    visible: window.model.page === "support"
                    Layout.fillWidth: true
                    spacing: 18
                    PrivacySupportSection {
                        Layout.fillWidth: true
                        title: window.t("Paste Into Another App")
                        paragraphs: [window.t("Open Settings → General → Paste and follow the permission guide. After allowing Quillfen in System Settings, return and check again. If paste fails, your clip remains available; copy it and paste manually with ⌘V.")]
                        buttonText: window.t("Open Paste Settings")
                        buttonName: "openPasteSettings"
                        onButtonClicked: window.model.openSettings("general")
                    }
                    PrivacySupportSection {
                        Layout.fillWidth: true
                        title: window.t("File Access After Restart")
                        paragraphs: [window.t("For a file that needs permission, choose Select File Again in its preview or context menu and select the original file or folder. If it moved or was deleted, copy its new location into history. This does not restore a deleted original.")]
                    }
                    PrivacySupportSection {
                        Layout.fillWidth: true
                        title: window.t("Set Up & Use AI")
                        paragraphs: [window.t("Add an HTTPS API address, model name and your own key in Settings → Models. Local services may use HTTP. Validate & Save sends only a test prompt. Before a question is sent, check the destination, materials and context shown in the confirmation."),
                            window.t("For an AI error, check the address, key, model access and service quota. If Paste Back fails, the conversation returns with your answer so you can retry or copy it. Close the conversation when finished to discard it.")]
                        buttonText: window.t("Open Model Settings")
                        buttonName: "openModelSettings"
                        onButtonClicked: window.model.openSettings("model")
                    }
                    PrivacySupportSection {
                        Layout.fillWidth: true
                        title: window.t("Manage Privacy")
                        paragraphs: [window.t("In Settings → Privacy, exclude source apps, clear AI sending permissions or clear file access permissions. Permission changes apply to future access; requests already sent to an AI service follow that service's policy.")]
                        buttonText: window.t("Open Privacy Settings")
                        buttonName: "openPrivacySettings"
                        onButtonClicked: window.model.openSettings("privacy")
                    }
                }

                // The contact section, on both pages.
                ColumnLayout {
                    objectName: "contact"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 24
                    spacing: 8
                    Text {
                        text: window.t("Contact Support")
                        textFormat: Text.PlainText
                        font: QuillfenTypography.title
                        color: Theme.chromeTextPrimary
                    }
                    SettingsLinkButton {
                        objectName: "mailSupport"
                        visible: window.model.contactEmail.length > 0
                        text: window.model.contactEmail
                        onClicked: window.model.mailSupport()
                    }
                    RowLayout {
                        visible: window.model.hasOnlinePages
                        spacing: 16
                        SettingsLinkButton {
                            objectName: "onlinePolicy"
                            text: window.t("Online Privacy Policy")
                            onClicked: window.model.openOnlinePolicy()
                        }
                        SettingsLinkButton {
                            objectName: "onlineSupport"
                            text: window.t("Online Support")
                            onClicked: window.model.openOnlineSupport()
                        }
                    }
                    SettingsCaption {
                        text: window.t("Describe what happened, your macOS and Quillfen versions, and the steps to reproduce. Remove private content and API keys before sending.")
                    }
                }
            }
        }
    }
}
