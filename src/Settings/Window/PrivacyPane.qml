import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The Privacy pane: the analytics choice, the permissions to send to AI services, saved file access
// and the applications whose copies are never captured.
SettingsDetailPage {
    id: pane

    function t(key) {
        return Language.table.string(key)
    }

    PrivacySettingsModel {
        id: privacy
    }

    PrivacyAnalyticsModel {
        id: analytics
    }

    SettingsDetailCard {
        objectName: "analyticsCard"
        SettingsDetailToggle {
            objectName: "analyticsToggle"
            title: pane.t("Share Beta Diagnostics & Usage")
            enabled: analytics.available
            checked: analytics.enabled
            onToggled: on => analytics.setEnabled(on)
        }
        SettingsCaption {
            objectName: "analyticsDisclosure"
            text: !analytics.available
                  ? pane.t("Usage sharing is not available in this build. Nothing is collected or sent.")
                  : [pane.t("Website beta: diagnostics and usage reporting start enabled unless you previously turned them off."),
                   pane.t("Quillfen sends a separate random ID, app and macOS versions, daily activity, feature outcomes and fixed error categories to PostHog EU to investigate problems."),
                   pane.t("Clipboard content, search text, file paths, AI messages and keys are never included."),
                   pane.t("Turn this off at any time to stop collection and clear unsent reports.")].join(" ")
        }
        TextEdit {
            objectName: "analyticsIdentifier"
            visible: analytics.identifier.length > 0
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: pane.t("Analytics ID") + ": " + analytics.identifier
            font: QuillfenTypography.caption
            color: Theme.chromeTextPrimary
            selectionColor: Theme.selection
        }
        SettingsCaption {
            objectName: "analyticsStorageNotice"
            visible: analytics.storageFailed
            text: pane.t("Your analytics choice could not be saved. Collection is paused. Turn analytics off and retry.")
            color: Theme.warning
        }
        Button {
            objectName: "keepAnalyticsOff"
            visible: analytics.storageFailed
            text: pane.t("Keep Analytics Off")
            font: QuillfenTypography.control
            onClicked: analytics.keepAnalyticsOff()
        }
        SettingsCaption {
            objectName: "withdrawalNotice"
            visible: analytics.withdrawalPending
            text: pane.t("Analytics stopped. Your deletion request will retry when connected. Receipt does not mean deletion is complete.")
        }
        TextEdit {
            objectName: "withdrawalReceipt"
            visible: analytics.receiptID.length > 0
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: pane.t("Deletion Request Receipt") + ": " + analytics.receiptID
            font: QuillfenTypography.caption
            color: Theme.chromeTextPrimary
            selectionColor: Theme.selection
        }
    }

    SettingsDetailCard {
        objectName: "aiConsentCard"
        SettingsCardHeader {
            title: pane.t("AI Sending Permissions")
            buttonText: pane.t("Clear AI Sending Permissions")
            buttonName: "clearAIConsent"
            buttonEnabled: privacy.hasAIGrants
            onClicked: privacy.clearAISendingPermissions()
        }
        SettingsCaption {
            text: pane.t("Clear permissions to confirm the destination and sharing scope again before the next send. Requests already sent are not recalled.")
        }
    }

    SettingsDetailCard {
        SettingsCardHeader {
            title: pane.t("File Access Permissions")
            buttonText: pane.t("Clear Saved File Access")
            buttonName: "clearFileAccess"
            onClicked: privacy.clearSavedFileAccess()
        }
        SettingsCaption {
            text: pane.t("Saved file permissions stay on this Mac. Clearing them takes effect after current access ends; restart Quillfen to release access from this session.")
        }
        SettingsCaption {
            objectName: "fileAccessStatus"
            visible: text.length > 0
            text: privacy.filePermissionError.length > 0 ? privacy.filePermissionError
                                                         : privacy.filePermissionsCleared
                                                           ? pane.t("Saved file permissions cleared.") : ""
            color: privacy.filePermissionError.length > 0 ? Theme.warning : Theme.chromeTextSecondary
        }
    }

    SettingsDetailCard {
        SettingsCardHeader {
            title: pane.t("Excluded Apps")
            buttonText: pane.t("Add App…")
            buttonSymbol: "plus"
            buttonName: "addApp"
            onClicked: pane.Window.window.settings.chooseExcludedApps()
        }
        SettingsCaption {
            text: pane.t("Quillfen will not save anything copied while one of these apps is frontmost. Copies made from a browser extension are attributed to the browser, so add that too if you use one.")
        }

        Column {
            objectName: "noExclusions"
            visible: privacy.excludedApps.length === 0
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            spacing: 6
            Accessible.role: Accessible.StaticText
            Accessible.name: pane.t("No apps excluded")

            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: SymbolIcons.glyph("hand.raised")
                font: SymbolIcons.symbolFont(22)
                color: Theme.chromeTextTertiary
                Accessible.ignored: true
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: pane.t("No apps excluded")
                font: QuillfenTypography.control
                color: Theme.chromeTextSecondary
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: pane.t("Add an app to keep its copied content out of Quillfen.")
                font: QuillfenTypography.caption
                color: Theme.chromeTextTertiary
            }
        }

        ColumnLayout {
            objectName: "exclusions"
            visible: privacy.excludedApps.length > 0
            Layout.fillWidth: true
            spacing: 8

            Repeater {
                model: privacy.excludedApps
                delegate: ColumnLayout {
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        Layout.bottomMargin: 4
                        spacing: 10
                        Image {
                            source: modelData.icon
                            sourceSize: Qt.size(28 * Screen.devicePixelRatio, 28 * Screen.devicePixelRatio)
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            smooth: true
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Layout.fillWidth: true
                                text: modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: QuillfenTypography.system(13, Font.Medium)
                                color: Theme.chromeTextPrimary
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modelData.id
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font: QuillfenTypography.system(10)
                                color: Theme.chromeTextSecondary
                            }
                        }
                        AbstractButton {
                            objectName: "remove-" + modelData.id
                            implicitWidth: 22
                            implicitHeight: 22
                            activeFocusOnTab: true
                            Accessible.name: modelData.removeTip
                            PlainToolTip {
                                visible: parent.hovered
                                delay: 600
                                text: modelData.removeTip
                            }
                            onClicked: privacy.removeApp(modelData.id)
                            contentItem: Text {
                                text: SymbolIcons.glyph("minus.circle.fill")
                                font: SymbolIcons.symbolFont(14)
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: Theme.chromeTextSecondary
                            }
                            background: Item {}
                        }
                    }
                    Rectangle {
                        visible: index < privacy.excludedApps.length - 1
                        Layout.fillWidth: true
                        height: 1
                        color: Theme.cardBorder
                        opacity: 0.6
                    }
                }
            }
        }
    }

    RowLayout {
        objectName: "privacyLinks"
        Layout.alignment: Qt.AlignHCenter
        spacing: 16
        SettingsLinkButton {
            objectName: "privacyPolicy"
            text: pane.t("Privacy Policy")
            onClicked: privacy.showPrivacySupport("privacy")
        }
        SettingsLinkButton {
            objectName: "helpSupport"
            text: pane.t("Help & Support")
            onClicked: privacy.showPrivacySupport("support")
        }
    }
}
