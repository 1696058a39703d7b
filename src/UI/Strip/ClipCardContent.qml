import QtQuick
import QtQuick.Window
import Quillfen

// The card's content by layout: text, link, image canvas, file or colour swatch.
Item {
    id: content

    required property ClipCardModel model
    property url imageSource
    property url fileIcon

    clip: true

    Column {
        visible: content.model.layout === "text"
        width: parent.width
        spacing: 5

        Text {
            visible: text.length > 0
            width: parent.width
            text: content.model.customTitle
            textFormat: Text.PlainText
            font: QuillfenTypography.cardTitle
            color: Theme.cardTextPrimary
            lineHeight: font.pixelSize + 4
            lineHeightMode: Text.FixedHeight
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            // Rich text shows its formatting once read; code keeps its plain, unwrapped form.
            readonly property bool styled: content.model.bodyMarkup.length > 0 && !content.model.codeText
            objectName: "cardBody"
            width: parent.width
            text: styled ? content.model.bodyMarkup : content.model.bodyText
            textFormat: styled ? Text.StyledText : Text.PlainText
            linkColor: Theme.cardTextPrimary
            font: content.model.codeText ? QuillfenTypography.code : QuillfenTypography.body
            color: Theme.cardTextPrimary
            // Headings in rich text are taller than a line of body text, so its lines are cut by the room left
            // rather than by their number.
            height: styled ? Math.max(0, content.height - y) : implicitHeight
            lineHeight: styled ? 1.2 : font.pixelSize + 4
            lineHeightMode: styled ? Text.ProportionalHeight : Text.FixedHeight
            wrapMode: content.model.codeText ? Text.NoWrap : Text.Wrap
            maximumLineCount: content.model.codeText ? 1000 : 5
            elide: content.model.codeText ? Text.ElideNone : Text.ElideRight
        }
    }

    Column {
        visible: content.model.layout === "link"
        width: parent.width
        spacing: 7

        Text {
            width: parent.width
            text: content.model.displayTitle
            textFormat: Text.PlainText
            font: QuillfenTypography.cardTitle
            color: Theme.cardTextPrimary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Text {
            width: parent.width
            text: content.model.bodyText
            textFormat: Text.PlainText
            font: QuillfenTypography.system(12)
            color: Theme.cardTextSecondary
            lineHeight: 17
            lineHeightMode: Text.FixedHeight
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }

    Rectangle {
        visible: content.model.layout === "image"
        anchors.fill: parent
        radius: 5
        clip: true

        ClipCardCheckerboard {
            anchors.fill: parent
            square: 8
        }

        Image {
            id: picture
            anchors.fill: parent
            source: content.imageSource
            sourceSize.width: width * Screen.devicePixelRatio
            sourceSize.height: height * Screen.devicePixelRatio
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true
            mipmap: true
        }

        Text {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            text: SymbolIcons.glyph("photo")
            font: SymbolIcons.symbolFont(30)
            color: Theme.cardTextTertiary
        }
    }

    Column {
        visible: content.model.layout === "file"
        anchors.centerIn: parent
        width: parent.width
        spacing: 6

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40

            Image {
                id: fileIconImage
                anchors.centerIn: parent
                width: content.model.fileMissing ? 26 : 40
                height: width
                opacity: content.model.fileMissing ? 0.5 : 1
                source: content.fileIcon
                sourceSize.width: 40 * Screen.devicePixelRatio
                sourceSize.height: 40 * Screen.devicePixelRatio
                asynchronous: true
                smooth: true
            }

            Text {
                anchors.centerIn: parent
                visible: fileIconImage.status !== Image.Ready
                text: SymbolIcons.glyph("doc.fill")
                font: SymbolIcons.symbolFont(32)
                color: content.model.accent
            }
        }

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: content.model.displayTitle
            textFormat: Text.PlainText
            font: QuillfenTypography.system(12)
            color: Theme.cardTextSecondary
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideMiddle
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: content.model.fileMissing
            text: Language.table.string("File not found")
            font: QuillfenTypography.system(11, Font.Medium)
            color: Theme.cardTextTertiary
        }
    }

    Rectangle {
        visible: content.model.layout === "color"
        anchors.fill: parent
        radius: 8
        color: content.model.swatchColor

        Rectangle {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 8
            width: swatchLabel.implicitWidth + 16
            height: swatchLabel.implicitHeight + 10
            radius: 5
            color: Qt.rgba(Theme.cardBody.r, Theme.cardBody.g, Theme.cardBody.b, 0.96)
            visible: swatchLabel.text.length > 0

            Text {
                id: swatchLabel
                anchors.centerIn: parent
                text: content.model.colorLabel
                textFormat: Text.PlainText
                font: QuillfenTypography.system(12, Font.Medium, true)
                color: Theme.cardTextPrimary
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.cardBorder.r, Theme.cardBorder.g, Theme.cardBorder.b, 0.5)
        }
    }
}
