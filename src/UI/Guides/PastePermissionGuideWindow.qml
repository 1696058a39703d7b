import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// The paste-permission guide: header, status card, steps and the two buttons. Every text and
// decision comes from `guide`.
Window {
    id: root

    property var controller
    property PastePermissionGuideController guide

    width: 480
    height: 410
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: 410
    maximumHeight: 410
    color: Theme.window
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: root.guide.primaryAction()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 18

        RowLayout {
            spacing: 14

            QuillfenMark {
                Layout.preferredWidth: 38
                Layout.preferredHeight: 38
            }

            ColumnLayout {
                spacing: 2

                Text {
                    objectName: "guideTitle"
                    text: root.guide.title
                    textFormat: Text.PlainText
                    font: QuillfenTypography.hero
                    color: Theme.chromeTextPrimary
                }

                Text {
                    text: root.guide.subtitle
                    textFormat: Text.PlainText
                    font: QuillfenTypography.source
                    color: Theme.chromeTextSecondary
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: card.implicitHeight + 28
            radius: 12
            color: Theme.sidebar

            ColumnLayout {
                id: card

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 14
                spacing: 8

                RowLayout {
                    spacing: 6

                    Text {
                        text: SymbolIcons.glyph(root.guide.statusSymbol)
                        textFormat: Text.PlainText
                        font: SymbolIcons.symbolFont(15)
                        color: statusLabel.color
                    }

                    Text {
                        id: statusLabel

                        objectName: "statusLabel"
                        text: root.guide.statusLabel
                        textFormat: Text.PlainText
                        font: QuillfenTypography.cardTitle
                        color: root.guide.granted ? "#34C759" : Theme.chromeTextPrimary
                    }
                }

                Text {
                    Layout.fillWidth: true
                    text: root.guide.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: QuillfenTypography.source
                    color: Theme.chromeTextSecondary
                }

                Rectangle {
                    visible: !root.guide.granted
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.cardBorder
                }

                Text {
                    objectName: "pathLine"
                    visible: !root.guide.granted
                    Layout.fillWidth: true
                    text: root.guide.pathLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: QuillfenTypography.source
                    color: Theme.chromeTextPrimary
                }

                Text {
                    objectName: "stepLine"
                    visible: !root.guide.granted
                    Layout.fillWidth: true
                    text: root.guide.stepLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: QuillfenTypography.source
                    color: Theme.chromeTextSecondary
                }
            }
        }

        Text {
            visible: root.guide.showsHint
            Layout.fillWidth: true
            text: root.guide.hintText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: Theme.chromeTextTertiary
        }

        Item {
            Layout.fillHeight: true
        }

        RowLayout {
            Layout.fillWidth: true

            BarFooterButton {
                objectName: "notNow"
                visible: !root.guide.granted
                title: root.guide.notNowTitle
                labelFont: QuillfenTypography.source
                onClicked: root.guide.notNow()

                QuillfenTooltip {
                    text: root.guide.notNowHelp
                }
            }

            Item {
                Layout.fillWidth: true
            }

            BarFooterButton {
                objectName: "primary"
                kind: "primary"
                implicitHeight: 34
                implicitWidth: labelWidth + 32
                title: root.guide.primaryTitle
                labelFont: QuillfenTypography.control
                onClicked: root.guide.primaryAction()
            }
        }
    }
}
