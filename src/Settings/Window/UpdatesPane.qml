import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The Updates pane: the installed version and edition, the updater's two automatic options, a
// check the user starts, and the updater's last status.
SettingsDetailPage {
    id: pane

    readonly property UpdateSettings updates: UpdateSettings

    function t(key) {
        return Language.table.string(key)
    }

    Component.onCompleted: updates.startIfNeeded()

    AboutPageModel {
        id: about
    }

    SettingsDetailSection {
        title: pane.t("Updates")

    SettingsDetailRow {
        title: pane.t("Installed Version")
        Text {
            objectName: "installedVersion"
            text: about.installedVersion
            textFormat: Text.PlainText
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }
    }
    SettingsDetailRow {
        title: pane.t("Distribution Channel")
        Text {
            objectName: "distributionChannel"
            text: pane.updates.isDirect ? pane.t("Website Edition") : pane.t("Mac App Store Edition")
            textFormat: Text.PlainText
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }
    }
    SettingsDetailRow {
        title: pane.t("Automatically check for updates")
        SettingsSwitch {
            objectName: "automaticChecks"
            enabled: pane.updates.isConfigured
            value: pane.updates.automaticChecks
            accessibleName: pane.t("Automatically check for updates")
            onFlipped: on => pane.updates.automaticChecks = on
        }
    }
    SettingsDetailRow {
        title: pane.t("Automatically download and install updates")
        SettingsSwitch {
            objectName: "automaticDownloads"
            enabled: pane.updates.isConfigured && pane.updates.automaticChecks
            value: pane.updates.automaticDownloads
            accessibleName: pane.t("Automatically download and install updates")
            onFlipped: on => pane.updates.automaticDownloads = on
        }
    }
    RowLayout {
        Button {
            objectName: "checkForUpdates"
            text: pane.t("Check for Updates")
            font: QuillfenTypography.control
            enabled: pane.updates.canCheck
            onClicked: pane.updates.check()
        }
    }
    SettingsCaption {
        text: pane.t("Updates are downloaded securely and installed by Quillfen.")
    }
    PlainTextView {
        objectName: "updateStatus"
        visible: pane.updates.status.length > 0
        Layout.fillWidth: true
        text: pane.updates.status
        font: QuillfenTypography.caption
    }
    }
}
