import QtQuick
import Quillfen

// The start of the bar's footer: "Click to Paste", and while direct paste cannot post keys a
// button that opens the paste-permission guide. Checks again every two seconds while shown.
Row {
    id: hint

    spacing: 6

    Timer {
        objectName: "permissionRecheck"
        interval: 2000
        repeat: true
        // An item stays visible in a hidden window: the bar's window decides.
        running: hint.visible && hint.Window.visibility !== Window.Hidden
        triggeredOnStart: true
        onTriggered: PastePermissionGuideState.refresh()
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: SymbolIcons.glyph("doc.on.clipboard")
        textFormat: Text.PlainText
        font: SymbolIcons.symbolFont(11)
        color: Theme.chromeTextSecondary
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: Language.table.string("Click to Paste")
        textFormat: Text.PlainText
        font: QuillfenTypography.caption
        color: Theme.chromeTextSecondary
    }

    QuillfenIconButton {
        objectName: "enablePaste"
        anchors.verticalCenter: parent.verticalCenter
        visible: !PastePermissionGuideState.isGranted
        size: 20
        glyphSize: 13
        symbol: "arrow.up.forward.app"
        glyphColor: Theme.selection
        Accessible.name: Language.table.string("Enable Paste")
        onClicked: PastePermissionGuideState.showGuide()

        QuillfenTooltip {
            text: Language.table.string("Enable Accessibility permission to paste cards directly into the original app.")
        }
    }
}
