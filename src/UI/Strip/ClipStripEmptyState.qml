import QtQuick
import Quillfen

// Why the strip is empty: a symbol, a sentence and, while filters are in force, Clear Filters.
Column {
    id: emptyState

    property string symbol
    property string message
    property bool showsClearFilters

    signal clearFiltersRequested

    spacing: 10

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: SymbolIcons.glyph(emptyState.symbol)
        font: SymbolIcons.symbolFont(34)
        color: Theme.chromeTextTertiary
        Accessible.ignored: true
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: emptyState.message
        // Read out by screen readers: the strip's only content when nothing matches.
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font: QuillfenTypography.system(13)
        color: Theme.chromeTextSecondary
    }

    Text {
        id: clearButton

        anchors.horizontalCenter: parent.horizontalCenter
        visible: emptyState.showsClearFilters
        text: Language.table.string("Clear Filters")
        textFormat: Text.PlainText
        font: QuillfenTypography.system(13)
        color: Theme.selection
        opacity: clearTap.pressed ? 0.6 : 1

        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: emptyState.clearFiltersRequested()

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            id: clearTap
            onTapped: emptyState.clearFiltersRequested()
        }
    }
}
