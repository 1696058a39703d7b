import QtQuick
import Quillfen

// The Browser section of the Paste Bar. Open pages cannot be read on this platform yet, so the
// section shows why no page is there.
Item {
    id: root

    property BrowserShelfModel shelf

    Column {
        anchors.centerIn: parent
        spacing: 10

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.shelf ? SymbolIcons.glyph(root.shelf.emptySymbol) : ""
            font: SymbolIcons.symbolFont(34)
            color: Theme.chromeTextTertiary
            Accessible.ignored: true
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.shelf ? (Localization.resolvedLanguage, root.shelf.emptyTitle) : ""
            textFormat: Text.PlainText
            font: QuillfenTypography.system(13)
            color: Theme.chromeTextSecondary
        }
    }
}
