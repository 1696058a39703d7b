import QtQuick
import QtQuick.Layouts
import Quillfen

// The band along the bottom of the bar: the regular footer with its keyboard hints, the selection
// bar, or the browser pages' footer, as `model` decides. Commands of the application leave
// through the signals, named after the operations they stand for.
Item {
    id: footer

    property BarFooterModel model
    // Views of other parts placed in the footer.
    property Component permissionHint
    property Component shortcutHelpButton

    signal askAISelectionRequested
    signal startSelectionPasteQueueRequested
    signal pasteItemsRequested(var clipIDs)
    signal showBrowserSettingsRequested
    signal copyBrowserPagesRequested
    signal pasteBrowserPagesRequested
    // Empties the browser pages' selection and clears its focused and anchor pages.
    signal clearBrowserSelectionRequested

    implicitHeight: 42
    height: 42

    Binding {
        target: footer.model
        property: "width"
        value: footer.width
        when: footer.model !== null
    }

    Connections {
        target: footer.model ? footer.model.selection : null

        function onAskAISelectionRequested() {
            footer.askAISelectionRequested();
        }
        function onStartSelectionPasteQueueRequested() {
            footer.startSelectionPasteQueueRequested();
        }
        function onPasteItemsRequested(clipIDs) {
            footer.pasteItemsRequested(clipIDs);
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.selection
        opacity: footer.model && footer.model.tinted ? 0.045 : 0
    }

    Loader {
        objectName: "footerVariant"
        anchors.fill: parent
        anchors.leftMargin: footer.model ? footer.model.padding : 20
        anchors.rightMargin: footer.model ? footer.model.padding : 20
        sourceComponent: !footer.model ? null
                         : footer.model.variant === "selection" ? selectionFooter
                         : footer.model.variant === "browser" ? browserFooter : regularFooter
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: Theme.cardBorder
        opacity: 0.6
    }

    Component {
        id: regularFooter

        RowLayout {
            spacing: footer.model.spacing

            Loader {
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: footer.permissionHint
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }

            Text {
                objectName: "keyboardHint"
                visible: footer.model.showsKeyboardHint
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                // Rounded up: given exactly its fractional width, the text elides its last letters.
                Layout.maximumWidth: Math.ceil(implicitWidth) + 1
                text: footer.model.keyboardHint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary

                // Cut short only when the footer has no more room; then the whole hint shows here.
                QuillfenTooltip {
                    visible: parent.truncated
                    text: parent.text
                }
            }

            BarFooterButton {
                objectName: "clearFilters"
                visible: footer.model.filtersInForce
                title: footer.model.clearFiltersTitle
                onClicked: footer.model.clearFilters()
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }

            Text {
                objectName: "askAIShortcut"
                Layout.minimumWidth: implicitWidth
                text: footer.model.askAIText
                textFormat: Text.PlainText
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }

            Loader {
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: footer.shortcutHelpButton
            }
        }
    }

    Component {
        id: selectionFooter

        BarSelectionBar {
            model: footer.model.selection
            shortcutHelpButton: footer.shortcutHelpButton
        }
    }

    Component {
        id: browserFooter

        RowLayout {
            spacing: footer.model.spacing

            Row {
                visible: footer.model.browserShowsCount
                Layout.minimumWidth: implicitWidth
                spacing: 10

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 5

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: SymbolIcons.glyph("checkmark.circle.fill")
                        textFormat: Text.PlainText
                        font: SymbolIcons.symbolFont(11)
                        color: Theme.selection
                    }

                    Text {
                        objectName: "browserCount"
                        anchors.verticalCenter: parent.verticalCenter
                        text: footer.model.browserCountText
                        textFormat: Text.PlainText
                        font: QuillfenTypography.caption
                        color: Theme.selection
                    }
                }

                BarFooterButton {
                    anchors.verticalCenter: parent.verticalCenter
                    title: footer.model.clearSelectionTitle
                    onClicked: footer.clearBrowserSelectionRequested()
                }
            }

            Row {
                objectName: "clickToPaste"
                visible: !footer.model.browserShowsCount
                Layout.minimumWidth: implicitWidth
                spacing: 5

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: SymbolIcons.glyph("doc.on.clipboard")
                    textFormat: Text.PlainText
                    font: SymbolIcons.symbolFont(11)
                    color: Theme.chromeTextSecondary
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: footer.model.clickToPasteTitle
                    textFormat: Text.PlainText
                    font: QuillfenTypography.caption
                    color: Theme.chromeTextSecondary
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 4
            }

            Text {
                objectName: "browserNote"
                visible: footer.model.showsBrowserNote
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                text: footer.model.browserNote
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }

            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 4
            }

            BarFooterButton {
                Layout.minimumWidth: implicitWidth
                title: footer.model.browserPermissionsTitle
                onClicked: footer.showBrowserSettingsRequested()
            }

            BarFooterButton {
                objectName: "copyLinks"
                visible: footer.model.showsBrowserLinkButtons
                enabled: footer.model.browserLinkButtonsEnabled
                kind: "secondary"
                Layout.minimumWidth: implicitWidth
                title: footer.model.copyLinksTitle
                symbol: "doc.on.doc"
                onClicked: footer.copyBrowserPagesRequested()
            }

            BarFooterButton {
                objectName: "pasteLinks"
                visible: footer.model.showsBrowserLinkButtons
                enabled: footer.model.browserLinkButtonsEnabled
                kind: "primary"
                Layout.minimumWidth: implicitWidth
                title: footer.model.pasteLinksTitle
                symbol: "doc.on.clipboard"
                onClicked: footer.pasteBrowserPagesRequested()
            }

            Loader {
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: footer.shortcutHelpButton
            }
        }
    }
}
