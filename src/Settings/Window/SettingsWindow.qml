import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The settings window: the pane toolbar and the page of the pane shown. Switching panes makes the
// page anew, so a page's passing state (an error text, a pending question) goes with it.
Window {
    id: root

    property var controller
    property SettingsWindowController settings

    width: 600
    height: 520
    // A title and a close button only: the window has one fixed size.
    flags: Qt.Window | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    color: Theme.chat
    // The stock controls (menus, buttons, sliders) in the program's colours, light or dark.
    palette.window: Theme.chat
    palette.base: Theme.cardBody
    palette.alternateBase: Theme.pillBG
    palette.button: Theme.pillBG
    palette.mid: Theme.cardBorder
    palette.dark: Theme.cardBorder
    // Text roles per group: a role set for all groups would make disabled controls look enabled.
    palette.active.text: Theme.chromeTextPrimary
    palette.inactive.text: Theme.chromeTextPrimary
    palette.disabled.text: Theme.chromeTextTertiary
    palette.active.windowText: Theme.chromeTextPrimary
    palette.inactive.windowText: Theme.chromeTextPrimary
    palette.disabled.windowText: Theme.chromeTextTertiary
    palette.active.buttonText: Theme.chromeTextPrimary
    palette.inactive.buttonText: Theme.chromeTextPrimary
    palette.disabled.buttonText: Theme.chromeTextTertiary
    palette.highlight: Theme.selection
    palette.highlightedText: Theme.onAccent
    palette.toolTipBase: Theme.cardBody
    palette.toolTipText: Theme.chromeTextPrimary

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Row {
            id: toolbar
            objectName: "paneToolbar"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            Layout.bottomMargin: 6
            spacing: 4

            Repeater {
                model: root.settings ? root.settings.panes : []

                delegate: AbstractButton {
                    id: paneButton

                    required property var modelData
                    readonly property bool selected: root.settings.currentPane === modelData.raw

                    objectName: "pane-" + modelData.raw
                    width: Math.max(64, label.implicitWidth + 16)
                    height: 52
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData.label
                    Accessible.role: Accessible.PageTab
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: modelData.label
                    onClicked: root.settings.selectPaneNamed(modelData.raw)

                    background: Rectangle {
                        radius: 8
                        color: paneButton.selected ? Theme.selectionFill
                                                   : paneButton.hovered ? Theme.hoverSurface : "transparent"
                    }

                    contentItem: Column {
                        spacing: 2
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: SymbolIcons.glyph(paneButton.modelData.symbol)
                            font: SymbolIcons.symbolFont(22)
                            color: paneButton.selected ? Theme.selection : Theme.chromeTextSecondary
                            Accessible.ignored: true
                        }
                        Text {
                            id: label
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: paneButton.modelData.label
                            textFormat: Text.PlainText
                            font: QuillfenTypography.caption
                            color: paneButton.selected ? Theme.selection : Theme.chromeTextPrimary
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            height: 1
            color: Theme.cardBorder
            opacity: 0.5
        }

        Loader {
            id: page
            objectName: "page"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            sourceComponent: {
                switch (root.settings ? root.settings.currentPane : "") {
                case "general":
                    return generalPane
                case "privacy":
                    return privacyPane
                case "model":
                    return modelPane
                case "updates":
                    return updatesPane
                case "about":
                    return aboutPane
                }
                return null
            }
        }
    }

    Component {
        id: generalPane
        GeneralPane {
            navigation: root.settings.navigation
        }
    }
    Component {
        id: privacyPane
        PrivacyPane {}
    }
    Component {
        id: modelPane
        ModelPane {}
    }
    Component {
        id: updatesPane
        UpdatesPane {}
    }
    Component {
        id: aboutPane
        AboutPane {}
    }
}
