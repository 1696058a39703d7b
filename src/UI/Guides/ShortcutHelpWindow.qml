import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// The shortcut guide: the bar's keyboard shortcuts with the user's own filled in, then the mouse
// gestures. Its controller places it above the footer's help button.
Window {
    id: window

    property QtObject controller

    title: tr("Keyboard Shortcuts & Tips")
    width: 350
    height: content.implicitHeight + 40
    color: Theme.window

    function tr(key) {
        return Language.table.string(key);
    }

    ShortcutGuideModel {
        id: guide
    }

    Shortcut {
        sequence: "Escape"
        onActivated: window.controller.closeFromGuide()
    }

    component Row: RowLayout {
        required property var modelData
        Layout.fillWidth: true
        spacing: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: modelData.title + ", " + modelData.shortcut

        Text {
            Layout.fillWidth: true
            text: modelData.title
            textFormat: Text.PlainText
            font: QuillfenTypography.system(12)
            color: Theme.chromeTextPrimary
            elide: Text.ElideRight
        }
        Rectangle {
            implicitWidth: cap.implicitWidth + 12
            implicitHeight: cap.implicitHeight + 6
            radius: 5
            color: Qt.rgba(Theme.pillBG.r, Theme.pillBG.g, Theme.pillBG.b, Theme.pillBG.a * 0.65)
            Text {
                id: cap
                anchors.centerIn: parent
                text: modelData.shortcut
                textFormat: Text.PlainText
                font: QuillfenTypography.system(11, Font.Normal, true)
                color: Theme.chromeTextSecondary
            }
        }
    }

    component Heading: Text {
        font: QuillfenTypography.system(11, Font.Medium)
        color: Theme.chromeTextSecondary
    }

    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: Theme.cardBorder
    }

    ColumnLayout {
        id: content
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: window.tr("Keyboard Shortcuts & Tips")
                font: QuillfenTypography.title
                color: Theme.chromeTextPrimary
            }
            Item { Layout.fillWidth: true }
            QuillfenIconButton {
                objectName: "closeGuide"
                size: 24
                symbol: "xmark"
                glyphSize: 11
                Accessible.name: window.tr("Close")
                onClicked: window.controller.closeFromGuide()
                QuillfenTooltip {
                    text: window.tr("Close")
                }
            }
        }
        Text {
            Layout.topMargin: 8
            Layout.fillWidth: true
            text: window.tr("Shortcuts for the clipboard bar and preview window.")
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }
        ScrollView {
            id: scroller
            Layout.topMargin: 16
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(420, list.implicitHeight)
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            clip: true

            ColumnLayout {
                id: list
                // Clear of the scroll bar.
                width: scroller.availableWidth - 14
                spacing: 14

                Heading { text: window.tr("Keyboard") }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 9
                    Repeater {
                        model: guide.keyboardRows
                        delegate: Row {}
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.cardBorder
                }
                Heading { text: window.tr("Mouse") }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 9
                    Repeater {
                        model: guide.mouseRows
                        delegate: Row {}
                    }
                }
            }
        }
    }
}
