import QtQuick
import Quillfen

// The card's footer: a divider, the source's icon and name, the clip's age and the quick-paste label.
Column {
    id: footer

    required property ClipCardModel model
    property url sourceIcon

    spacing: 8

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.cardBorder
        opacity: 0.65
    }

    Item {
        width: parent.width
        height: sourceRow.implicitHeight

        QuillfenTooltip {
            // The age text has a tooltip of its own.
            visible: !ageHover.hovered
            text: footer.model.sourceTooltip
        }

        Row {
            id: sourceRow
            width: parent.width
            spacing: 7

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                radius: 6
                color: Qt.rgba(footer.model.accent.r, footer.model.accent.g, footer.model.accent.b, 0.11)

                Image {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    source: footer.sourceIcon
                    sourceSize.width: 40
                    sourceSize.height: 40
                    asynchronous: true
                    smooth: true
                    mipmap: true
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 26 - 7
                spacing: 2

                Text {
                    width: parent.width
                    text: footer.model.sourceName
                    textFormat: Text.PlainText
                    font: QuillfenTypography.source
                    color: Theme.cardTextPrimary
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }

                Item {
                    width: parent.width
                    height: age.implicitHeight

                    Text {
                        id: age
                        text: footer.model.ageText
                        textFormat: Text.PlainText
                        font: QuillfenTypography.caption
                        color: Theme.cardTextTertiary

                        HoverHandler {
                            id: ageHover
                        }

                        QuillfenTooltip {
                            text: footer.model.ageTooltip
                        }
                    }

                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: footer.model.quickPasteLabel
                        textFormat: Text.PlainText
                        font: QuillfenTypography.system(10, Font.Normal, true)
                        color: Theme.cardTextTertiary
                    }
                }
            }
        }
    }
}
