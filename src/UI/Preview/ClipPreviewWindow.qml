import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Quillfen

// The preview window: one clip large enough to read, from the preview model. The keys are taken
// by the window's controller before they reach these items.
Window {
    id: window

    property QtObject controller
    property ClipPreviewModel preview

    width: 540
    height: 400
    minimumWidth: 400
    minimumHeight: 260
    color: Theme.window

    // A file clip's rows scroll in a list of their own, which makes only the rows in view.
    readonly property bool showsFiles: preview !== null && preview.body === "file"

    function tr(key) {
        return Language.table.string(key);
    }

    component Placeholder: ColumnLayout {
        property string description
        spacing: 6
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: SymbolIcons.glyph("eye.slash")
            font: SymbolIcons.symbolFont(28)
            color: Theme.chromeTextSecondary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: window.tr("Preview Unavailable")
            font: QuillfenTypography.system(15, Font.DemiBold)
            color: Theme.chromeTextPrimary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: parent.description
            font: QuillfenTypography.body
            color: Theme.chromeTextSecondary
        }
    }

    component Selectable: TextEdit {
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        color: Theme.chromeTextPrimary
        selectionColor: Theme.selection
        selectedTextColor: Theme.onAccent
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        // The header and the hint keep their whole height; only the body gives way when the
        // window is short.
        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            spacing: 10

            Text {
                Layout.preferredWidth: 24
                horizontalAlignment: Text.AlignHCenter
                text: SymbolIcons.glyph(window.preview ? window.preview.symbol : "")
                font: SymbolIcons.symbolFont(19)
                color: window.preview ? window.preview.accent : Theme.chromeTextSecondary
            }
            // Stacked by their drawn heights: a wrapped title or a fallback font for the type line
            // (Chinese, Japanese) is taller than a layout's first measure of it.
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "title"
                    width: parent.width
                    text: window.preview ? window.preview.title : ""
                    textFormat: Text.PlainText
                    font: QuillfenTypography.system(13, Font.DemiBold)
                    color: Theme.chromeTextPrimary
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "typeLabel"
                    visible: text.length > 0
                    text: window.preview ? window.preview.typeLabel : ""
                    font: QuillfenTypography.system(11)
                    color: Theme.chromeTextSecondary
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.cardBorder
        }

        ScrollView {
            id: scroller
            visible: !window.showsFiles
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            Loader {
                // Clear of the scroll bar.
                width: scroller.availableWidth - 14
                sourceComponent: {
                    switch (window.preview ? window.preview.body : "text") {
                    case "image": return imageBody;
                    case "file": return null;
                    case "color": return colorBody;
                    default: return textBody;
                    }
                }
            }
        }

        ListView {
            id: fileList
            objectName: "fileList"
            visible: window.showsFiles
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 10
            boundsBehavior: Flickable.StopAtBounds
            model: window.showsFiles ? window.preview.files : null
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
            }

            delegate: ColumnLayout {
                required property string entry
                required property string path
                required property string note
                // Clear of the scroll bar.
                width: fileList.width - 14
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 9
                    Text {
                        Layout.alignment: Qt.AlignTop
                        text: SymbolIcons.glyph("doc")
                        font: SymbolIcons.symbolFont(13)
                        color: Theme.chromeTextSecondary
                    }
                    Selectable {
                        Layout.fillWidth: true
                        text: path
                        font: QuillfenTypography.body
                    }
                    SheetButton {
                        Layout.alignment: Qt.AlignTop
                        text: window.tr("Select File Again")
                        onClicked: window.preview.restoreFileAccess(entry)
                    }
                }
                Text {
                    visible: note.length > 0
                    text: note
                    font: QuillfenTypography.caption
                    color: Theme.chromeTextSecondary
                }
            }
        }

        Text {
            Layout.fillWidth: true
            Layout.minimumHeight: implicitHeight
            text: window.tr("Use ← → to preview adjacent clips. Space or Esc returns to the cards.")
            wrapMode: Text.Wrap
            font: QuillfenTypography.caption
            color: Theme.chromeTextSecondary
        }
    }

    Component {
        id: textBody
        Item {
            implicitHeight: window.preview && window.preview.text.length > 0 ? body.implicitHeight
                                                                            : scroller.availableHeight
            Selectable {
                id: body
                objectName: "bodyText"
                width: parent.width
                readonly property bool styled: window.preview && window.preview.styledText.length > 0
                visible: text.length > 0
                textFormat: styled ? TextEdit.RichText : TextEdit.PlainText
                text: styled ? window.preview.styledText : window.preview ? window.preview.text : ""
                font: QuillfenTypography.system(14)
            }
            Placeholder {
                anchors.centerIn: parent
                visible: !body.visible
                description: window.tr("This clip has no text to preview.")
            }
        }
    }

    Component {
        id: imageBody
        Item {
            implicitHeight: picture.status === Image.Error || !window.preview || window.preview.imageSource == ""
                            ? scroller.availableHeight : column.implicitHeight
            Placeholder {
                anchors.centerIn: parent
                visible: !column.visible && !(window.preview && window.preview.imageLoading)
                description: window.tr("The original image is no longer available.")
            }
            ColumnLayout {
                id: column
                width: parent.width
                spacing: 12
                visible: picture.status !== Image.Error && window.preview && window.preview.imageSource != ""

                Image {
                    id: picture
                    Layout.fillWidth: true
                    // Fitted into the width and at most 400 high, never enlarged.
                    Layout.preferredHeight: sourceSize.width > 0
                        ? Math.min(400, sourceSize.height, column.width * sourceSize.height / sourceSize.width) : 0
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    asynchronous: true
                    source: window.preview ? window.preview.imageSource : ""
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: Theme.cardBorder
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: window.tr("Recognized Text")
                        font: QuillfenTypography.system(13, Font.DemiBold)
                        color: Theme.chromeTextPrimary
                    }
                    Item { Layout.fillWidth: true }
                    SheetButton {
                        text: window.tr("Copy Text from Image")
                        enabled: window.preview && window.preview.recognition !== "processing"
                        onClicked: window.preview.copyImageText()
                    }
                }
                Selectable {
                    Layout.fillWidth: true
                    visible: window.preview && window.preview.recognition === "text"
                    text: window.preview && window.preview.recognizedText.length > 0
                          ? window.preview.recognizedText : window.tr("No text was found in this image.")
                    font: QuillfenTypography.system(13)
                }
                BusyIndicator {
                    visible: window.preview && window.preview.recognition === "processing"
                    running: visible
                    implicitWidth: 20
                    implicitHeight: 20
                }
                Text {
                    visible: window.preview && window.preview.recognition === "none"
                    text: window.tr("Use Copy Text from Image to recognize the text.")
                    font: QuillfenTypography.caption
                    color: Theme.chromeTextSecondary
                }
            }
        }
    }

    Component {
        id: colorBody
        ColumnLayout {
            spacing: 12
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 180
                radius: 12
                color: window.preview ? window.preview.swatch : "black"
            }
            Selectable {
                Layout.fillWidth: true
                text: window.preview ? window.preview.colorLabel : ""
                font: QuillfenTypography.system(20, Font.Normal, true)
            }
        }
    }
}
