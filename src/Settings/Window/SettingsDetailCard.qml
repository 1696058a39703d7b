import QtQuick
import QtQuick.Layouts
import Quillfen

// A bordered card across the column: its children stacked 12 apart inside 16 of padding.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.cardBody
    border.color: Qt.rgba(Theme.cardBorder.r, Theme.cardBorder.g, Theme.cardBorder.b, Theme.cardBorder.a * 0.65)
    border.width: 0.5

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
    }
}
