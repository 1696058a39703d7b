import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Quillfen

// The General pane: language, shortcuts, history, quick paste, behaviour, clip colours, sync and
// data. Every control writes through at once.
SettingsDetailPage {
    id: pane

    property SettingsNavigation navigation
    readonly property var settings: general.settings

    function t(key) {
        return Language.table.string(key)
    }

    GeneralSettingsModel {
        id: general
    }

    // The bar's browser section asks for this block; an earlier request counts when the page appears.
    Connections {
        target: pane.navigation
        function onBrowserPermissionsRequestChanged() {
            pane.scrollTo(browserSection)
        }
    }
    Component.onCompleted: {
        if (navigation && navigation.browserPermissionsRequest > 0)
            Qt.callLater(() => pane.scrollTo(browserSection))
    }

    SettingsDetailCard {
        SettingsDetailRow {
            title: pane.t("Language")
            SettingsPicker {
                objectName: "languagePicker"
                implicitWidth: 240
                accessibleName: pane.t("Language")
                model: general.languageTitles
                current: general.languageIndex
                onChosen: index => general.chooseLanguage(index)
            }
        }
    }

    SettingsDetailSection {
        objectName: "pastePermissionSection"
        title: pastePermission.title
        PastePermissionSettingsSection {
            id: pastePermission
            Layout.fillWidth: true
        }
    }

    SettingsDetailSection {
        title: pane.t("Activation")
        SettingsDetailRow {
            title: pane.t("Show Quillfen")
            ShortcutRecorder {
                objectName: "activationRecorder"
                target: 0 // activation
            }
        }
        SettingsDetailRow {
            title: pane.t("Ask AI")
            ShortcutRecorder {
                objectName: "askAIRecorder"
                target: 1 // askAI
            }
        }
        SettingsCaption {
            text: pane.t("In the clipboard bar, ask AI about the selected clip or group. Press Escape to cancel recording.")
        }
    }

    SettingsDetailSection {
        id: browserSection
        objectName: "browser-permissions"
        title: pane.t("Browser Links")
        SettingsDetailRow {
            title: pane.t("Show Open Web Pages")
            ShortcutRecorder {
                objectName: "browserLinksRecorder"
                target: 2 // browserLinks
            }
        }
        SettingsCaption {
            text: pane.t("Browse open pages in the Browser section beside History, or use the shortcut near the pointer. Paste selected links without sending.")
        }
        BrowserPermissionsBlock {
            objectName: "browserPermissionsBlock"
            Layout.fillWidth: true
        }
    }

    HistoryRetentionBlock {
        objectName: "historyBlock"
    }

    SettingsDetailSection {
        title: pane.t("Quick Paste")
        SettingsDetailRow {
            title: pane.t("Paste items 1–9")
            SettingsPicker {
                objectName: "quickPastePicker"
                implicitWidth: 160
                model: general.modifierTitles
                current: general.quickPasteIndex
                onChosen: index => general.chooseQuickPasteModifier(index)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pane.t("+ 1…9")
                font: QuillfenTypography.body
                color: Theme.chromeTextSecondary
            }
        }
        SettingsDetailRow {
            title: pane.t("Paste as plain text")
            SettingsPicker {
                objectName: "plainTextPicker"
                implicitWidth: 160
                model: general.modifierTitles
                current: general.plainTextIndex
                onChosen: index => general.choosePlainTextModifier(index)
            }
        }
        SettingsCaption {
            text: pane.t("Hold the plain-text modifier while using Quick Paste to strip formatting — with the defaults, ⌘⇧1 pastes the first clip as plain text. The two roles can never share a modifier; picking one that is taken swaps them.")
        }
    }

    SettingsDetailSection {
        title: pane.t("Behavior")
        SettingsDetailToggle {
            objectName: "ignoreConcealed"
            title: pane.t("Ignore passwords (concealed clips)")
            checked: pane.settings.ignoreConcealed
            onToggled: on => pane.settings.ignoreConcealed = on
        }
        SettingsDetailToggle {
            objectName: "promoteOnPaste"
            title: pane.t("Promote pasted clips to the top of history")
            checked: pane.settings.promoteOnPaste
            onToggled: on => pane.settings.promoteOnPaste = on
        }
        SettingsDetailToggle {
            objectName: "playSound"
            title: pane.t("Play sound on paste")
            checked: pane.settings.playSound
            onToggled: on => pane.settings.playSound = on
        }
        SettingsDetailToggle {
            objectName: "playSoundOnCopy"
            title: pane.t("Play sound when copying from Quillfen")
            checked: pane.settings.playSoundOnCopy
            onToggled: on => pane.settings.playSoundOnCopy = on
        }
        SettingsDetailToggle {
            objectName: "hideOnClickOutside"
            title: pane.t("Hide Quillfen when clicking outside")
            checked: pane.settings.hideOnClickOutside
            onToggled: on => pane.settings.hideOnClickOutside = on
        }
        SettingsDetailToggle {
            objectName: "launchAtLogin"
            title: pane.t("Launch at login")
            checked: pane.settings.launchAtLogin
            onToggled: on => general.setLaunchAtLogin(on)
        }
        SettingsDetailToggle {
            objectName: "showMenuBarIcon"
            title: pane.t("Show Quillfen in the menu bar")
            checked: pane.settings.showMenuBarIcon
            onToggled: on => pane.settings.showMenuBarIcon = on
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            SettingsDetailRow {
                title: pane.t("Bar height")
                Text {
                    text: general.barHeightText
                    font: QuillfenTypography.body
                    color: Theme.chromeTextSecondary
                }
            }
            Slider {
                objectName: "barHeightSlider"
                Layout.fillWidth: true
                from: 300
                to: 720
                stepSize: 10
                snapMode: Slider.SnapAlways
                value: pane.settings.barHeight
                Accessible.name: pane.t("Bar height")
                onMoved: general.setBarHeight(value)
            }
        }
        SettingsDetailToggle {
            objectName: "showBarResizeHandle"
            title: pane.t("Show resize handle on the Paste Bar")
            checked: pane.settings.showBarResizeHandle
            onToggled: on => pane.settings.showBarResizeHandle = on
        }
    }

    SettingsDetailSection {
        title: pane.t("Clip Colors")
        SettingsSegments {
            objectName: "colorTheme"
            Layout.fillWidth: true
            accessibleName: pane.t("Color theme")
            titles: [pane.t("Default"), pane.t("Vibrant"), pane.t("Accent shades")]
            current: general.colorThemeIndex
            onChosen: index => general.chooseColorTheme(index)
        }
        SettingsCaption {
            text: general.colorThemeCaption
        }
        SettingsDetailRow {
            visible: general.colorThemeIndex === 2
            title: pane.t("Base color")
            AbstractButton {
                objectName: "baseColor"
                implicitWidth: 44
                implicitHeight: 22
                Accessible.name: pane.t("Base color")
                onClicked: colorDialog.open()
                background: Rectangle {
                    radius: 5
                    color: general.accentColor
                    border.color: Theme.cardBorder
                }
            }
        }
        RowLayout {
            visible: general.colorThemeIndex === 2
            spacing: 12
            Text {
                text: pane.t("Preview")
                font: QuillfenTypography.body
                color: Theme.chromeTextSecondary
            }
            Row {
                spacing: 4
                Accessible.role: Accessible.Graphic
                Accessible.name: pane.t("Ten stable shades of the selected base color")
                Repeater {
                    model: general.accentShades
                    delegate: Rectangle {
                        required property color modelData
                        width: 13
                        height: 13
                        radius: 6.5
                        color: modelData
                    }
                }
            }
        }
        SettingsCaption {
            visible: general.colorThemeIndex === 2
            text: pane.t("Each source app keeps one of ten deterministic shades, so its cards stay recognizable without drifting too far from your chosen color.")
        }
        ColorDialog {
            id: colorDialog
            selectedColor: general.accentColor
            onAccepted: general.chooseAccentColor(selectedColor)
        }
    }

    SettingsDetailSection {
        title: pane.t("Sync")
        SettingsDetailToggle {
            objectName: "iCloudSync"
            title: pane.t("Sync clipboard via iCloud Drive")
            checked: pane.settings.iCloudSync
            onToggled: general.toggleICloudSync()
        }
        SettingsCaption {
            text: general.syncCaption
        }
    }

    SettingsDetailSection {
        title: pane.t("Data")
        SettingsDetailToggle {
            objectName: "deletePermanently"
            title: pane.t("Delete permanently")
            checked: pane.settings.deletePermanently
            onToggled: on => pane.settings.deletePermanently = on
        }
        SettingsCaption {
            text: pane.t("Skips the five-minute Undo window: deleted clips are removed at once and cannot be recovered. Hold Option while deleting to skip Undo for one deletion, whatever this setting says.")
        }
        Button {
            objectName: "exportHistory"
            text: pane.t("Export History JSON…")
            font: QuillfenTypography.control
            onClicked: general.exportHistory()
        }
        SettingsCaption {
            text: pane.t("Export includes history and pinboard metadata. Images and original files stay in their current locations.")
        }
        SettingsCaption {
            objectName: "exportError"
            visible: general.exportError.length > 0
            text: general.exportError
            color: Theme.warning
        }
        Button {
            objectName: "clearHistory"
            text: pane.t("Clear Clipboard History")
            font: QuillfenTypography.control
            palette.buttonText: Theme.warning
            onClicked: general.clearHistory()
        }
    }
}
