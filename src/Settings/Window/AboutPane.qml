import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The About pane: the program, its author and the author's other applications from the
// catalogue, the catalogue's refresh, and the way to the policy, help, licences and quitting.
SettingsDetailPage {
    id: pane

    function t(key) {
        return Language.table.string(key)
    }

    AboutPageModel {
        id: about
    }

    Component.onCompleted: about.refresh(false)

    ColumnLayout {
        Layout.fillWidth: true
        Layout.topMargin: 6
        Layout.bottomMargin: 4
        spacing: 12
        Image {
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/resources/icons/QuillfenAppIcon.png"
            sourceSize: Qt.size(64, 64)
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            fillMode: Image.PreserveAspectFit
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 5
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Quillfen"
                textFormat: Text.PlainText
                font.pixelSize: 24
                font.weight: Font.DemiBold
                color: Theme.chromeTextPrimary
            }
            Text {
                objectName: "version"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: about.versionText
                textFormat: Text.PlainText
                font: QuillfenTypography.control
                color: Theme.chromeTextSecondary
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: pane.t("Clipboard history for macOS.")
                textFormat: Text.PlainText
                font: QuillfenTypography.control
                color: Theme.chromeTextSecondary
            }
        }
    }

    SettingsDetailCard {
        objectName: "authorCard"
        spacing: 8
        Text {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: pane.t("Made by")
            textFormat: Text.PlainText
            font: QuillfenTypography.caption
            color: Theme.chromeTextTertiary
        }
        Text {
            objectName: "authorName"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: about.authorName
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.chromeTextPrimary
        }
        PlainTextView {
            objectName: "authorBio"
            visible: about.authorBio.length > 0
            Layout.fillWidth: true
            horizontalAlignment: TextEdit.AlignHCenter
            text: about.authorBio
            font: QuillfenTypography.body
            color: Theme.chromeTextSecondary
        }
        SettingsLinkButton {
            objectName: "visitWebsite"
            visible: about.websiteURL.length > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 2
            text: pane.t("Visit Website") + " ↗"
            onClicked: about.openLink(about.websiteURL)
        }
    }

    SettingsDetailCard {
        objectName: "productsCard"
        visible: about.products.length > 0
        Text {
            text: pane.t("More Apps by This Author")
            textFormat: Text.PlainText
            font: QuillfenTypography.control
            color: Theme.chromeTextSecondary
        }
        Repeater {
            model: about.products
            delegate: AbstractButton {
                id: productRow
                required property var modelData
                objectName: "product-" + modelData.id
                Layout.fillWidth: true
                topPadding: 4
                bottomPadding: 4
                Accessible.name: modelData.name
                Accessible.role: Accessible.Link
                onClicked: about.openLink(modelData.url)
                contentItem: RowLayout {
                    spacing: 12
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 3
                        Text {
                            Layout.fillWidth: true
                            text: productRow.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: QuillfenTypography.title
                            color: Theme.chromeTextPrimary
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: productRow.modelData.summary
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: QuillfenTypography.caption
                            color: Theme.chromeTextSecondary
                        }
                    }
                    Text {
                        Layout.leftMargin: 12
                        text: "↗"
                        font.pixelSize: 11
                        color: Theme.chromeTextTertiary
                    }
                }
            }
        }
    }

    // As wide as the page, its lines centred: a nested column fills the page only while a shown
    // child of it does, so the texts fill and centre themselves.
    ColumnLayout {
        objectName: "refreshBlock"
        visible: about.showsRefresh
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignHCenter
        spacing: 8
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            SettingsLinkButton {
                objectName: "refreshCatalogue"
                text: pane.t("Refresh Author & Apps")
                font: QuillfenTypography.caption
                enabled: !about.isRefreshing
                onClicked: about.refresh(true)
            }
            BusyIndicator {
                visible: about.isRefreshing
                running: visible
                implicitWidth: 16
                implicitHeight: 16
            }
        }
        Text {
            objectName: "lastUpdated"
            visible: about.lastUpdatedText.length > 0
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pane.t("Last Updated") + "  " + about.lastUpdatedText
            textFormat: Text.PlainText
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }
        SettingsCaption {
            objectName: "refreshStatus"
            visible: text.length > 0
            horizontalAlignment: Text.AlignHCenter
            text: about.statusText
        }
    }

    // The footer: the links, then Quit, 18 apart. Each part centres itself: a column stretches
    // only as far as a child of it fills the width.
    ColumnLayout {
        objectName: "footer"
        Layout.fillWidth: true
        Layout.topMargin: 2
        spacing: 18

        // Side by side while the row fits the page, else one under another.
        Item {
            objectName: "footerLinks"
            Layout.fillWidth: true
            implicitHeight: links.implicitHeight
            GridLayout {
                id: links
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property real rowWidth: privacyPolicy.implicitWidth + helpSupport.implicitWidth
                                                 + thirdPartyLicenses.implicitWidth + 2 * 16
                columns: rowWidth <= parent.width ? 3 : 1
                columnSpacing: 16
                rowSpacing: 10
                SettingsLinkButton {
                    id: privacyPolicy
                    objectName: "privacyPolicy"
                    Layout.alignment: Qt.AlignHCenter
                    text: pane.t("Privacy Policy")
                    onClicked: about.showPrivacyPolicy()
                }
                SettingsLinkButton {
                    id: helpSupport
                    objectName: "helpSupport"
                    Layout.alignment: Qt.AlignHCenter
                    text: pane.t("Help & Support")
                    onClicked: about.showHelp()
                }
                SettingsLinkButton {
                    id: thirdPartyLicenses
                    objectName: "thirdPartyLicenses"
                    Layout.alignment: Qt.AlignHCenter
                    text: pane.t("Third-Party Licenses")
                    onClicked: licences.open()
                }
            }
        }

        // A plain button, not a link: its label alone, dimmed while pressed.
        AbstractButton {
            id: quit
            objectName: "quitQuillfen"
            Layout.alignment: Qt.AlignHCenter
            activeFocusOnTab: true
            padding: 2
            text: pane.t("Quit Quillfen")
            font: QuillfenTypography.control
            Accessible.name: text
            Accessible.role: Accessible.Button
            onClicked: about.quit()
            contentItem: Text {
                text: quit.text
                textFormat: Text.PlainText
                font: quit.font
                color: Theme.chromeTextTertiary
                opacity: quit.down ? 0.6 : 1
            }
        }
    }

    ThirdPartyLicensesSheet {
        id: licences
        // Read anew each time, so a changed language shows its own fallback sentence.
        onAboutToShow: licenseText = about.licenseText()
    }
}
