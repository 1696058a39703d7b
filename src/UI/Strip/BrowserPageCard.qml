import QtQuick
import Quillfen

// One open web page as a card of the Browser section: its title, address and browser. The strip
// decides what a click does.
Item {
    id: card

    // {id, browser, browserName, bundleID, icon, title, url, selected} from the shelf's page list.
    property var page
    // {accent, surface} of the page's browser.
    property var colors

    signal clicked(int modifiers)
    signal contextMenuRequested(point globalPosition)

    width: 232
    z: page.selected ? 1 : 0

    Accessible.role: Accessible.Button
    Accessible.name: [Language.table.string("Open Web Page"), card.page.browserName, card.page.title,
                      Language.table.string(card.page.selected ? "Selected" : "Not Selected")].join(", ")
    Accessible.description: Language.table.string("Click to paste; Command-click to select multiple")
    Accessible.onPressAction: card.clicked(0)

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedModifiers: Qt.KeyboardModifierMask
        onTapped: (eventPoint, button) => card.clicked(point.modifiers)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint, button) => card.contextMenuRequested(card.mapToGlobal(eventPoint.position))
    }

    QuillfenTooltip {
        text: card.page.url
    }

    QuillfenShadow {
        color: Qt.rgba(Theme.chromeTextPrimary.r, Theme.chromeTextPrimary.g, Theme.chromeTextPrimary.b,
                       hover.hovered ? 0.10 : 0.06)
        radius: hover.hovered ? 7 : 4
        cornerRadius: 13
        offsetY: 3
    }

    Rectangle {
        anchors.fill: parent
        radius: 13
        color: card.colors.surface
        clip: true
        border.width: card.page.selected ? 1.5 : 1
        border.color: card.page.selected ? Theme.selection : Theme.cardBorder

        Rectangle {
            y: 14
            width: 3
            height: 24
            radius: 1.5
            color: card.colors.accent
        }

        Item {
            anchors.fill: parent
            anchors.margins: 14

            Row {
                id: header

                width: parent.width
                height: 24
                spacing: 7

                Rectangle {
                    width: 24
                    height: 24
                    radius: 6
                    color: Qt.rgba(card.colors.accent.r, card.colors.accent.g, card.colors.accent.b, 0.11)

                    Text {
                        anchors.centerIn: parent
                        text: SymbolIcons.glyph("globe")
                        font: SymbolIcons.symbolFont(11)
                        color: Theme.cardTextSecondary
                    }
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 16 - 2 * parent.spacing
                    text: Language.table.string("Open Web Page")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: QuillfenTypography.caption
                    color: Theme.cardTextSecondary
                }

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    radius: 8
                    color: Theme.selection
                    opacity: card.page.selected ? 1 : 0
                    Accessible.ignored: true

                    Text {
                        anchors.centerIn: parent
                        text: SymbolIcons.glyph("checkmark")
                        font: SymbolIcons.symbolFont(8)
                        color: Theme.onAccent
                    }
                }
            }

            Column {
                anchors.top: header.bottom
                anchors.topMargin: 10
                anchors.bottom: footer.top
                anchors.bottomMargin: 10
                width: parent.width
                spacing: 8
                clip: true

                Text {
                    objectName: "pageTitle"
                    width: parent.width
                    text: card.page.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: QuillfenTypography.cardTitle
                    color: Theme.cardTextPrimary
                }

                Text {
                    width: parent.width
                    text: card.page.url
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: QuillfenTypography.caption
                    color: Theme.cardTextSecondary
                }
            }

            Column {
                id: footer

                anchors.bottom: parent.bottom
                width: parent.width
                spacing: 8

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.cardBorder
                    opacity: 0.65
                }

                Row {
                    spacing: 7

                    Rectangle {
                        width: 26
                        height: 26
                        radius: 6
                        color: Qt.rgba(card.colors.accent.r, card.colors.accent.g, card.colors.accent.b, 0.11)

                        Image {
                            id: browserIcon
                            objectName: "browserIcon"
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            sourceSize: Qt.size(40, 40)
                            source: card.page.icon || ""
                            smooth: true
                            visible: status === Image.Ready
                        }

                        // The browser's initial while it has no installed icon.
                        Text {
                            objectName: "browserInitial"
                            anchors.centerIn: parent
                            visible: !browserIcon.visible
                            text: card.page.browserName.charAt(0)
                            textFormat: Text.PlainText
                            font: QuillfenTypography.source
                            color: card.colors.accent
                        }
                    }

                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2

                        Text {
                            text: card.page.browserName
                            textFormat: Text.PlainText
                            font: QuillfenTypography.source
                            color: Theme.cardTextPrimary
                        }

                        Text {
                            text: Language.table.string("Click to Paste")
                            textFormat: Text.PlainText
                            font: QuillfenTypography.caption
                            color: Theme.cardTextTertiary
                        }
                    }
                }
            }
        }
    }
}
