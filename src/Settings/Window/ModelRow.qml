import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// One saved model: its name and dialect, the enabled switch, the actions menu and three quick
// menus. Every change is committed at once through the pane's model.
SettingsDetailCard {
    id: card

    property var row
    property ModelPaneModel models

    function t(key) {
        return Language.table.string(key)
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Rectangle {
            implicitWidth: 30
            implicitHeight: 30
            radius: 8
            color: Qt.rgba(Theme.chromeTextPrimary.r, Theme.chromeTextPrimary.g, Theme.chromeTextPrimary.b, 0.04)
            Text {
                anchors.centerIn: parent
                text: SymbolIcons.glyph("sparkle")
                font: SymbolIcons.symbolFont(14)
                color: Theme.chromeTextSecondary
                Accessible.ignored: true
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: card.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: QuillfenTypography.title
                color: Theme.chromeTextPrimary
            }
            Text {
                Layout.fillWidth: true
                text: card.row.provider
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }
        }
        SettingsSwitch {
            objectName: "enabledSwitch"
            value: card.row.enabled
            accessibleName: card.t("Enabled")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: card.t("Enabled")
            onFlipped: on => card.models.setEnabled(card.row.id, on)
        }
        AbstractButton {
            id: actions
            objectName: "modelActions"
            implicitWidth: 24
            implicitHeight: 24
            activeFocusOnTab: true
            Accessible.name: card.t("Model actions")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: card.t("Model actions")
            onClicked: card.models.presentActionsMenu(card.row.id, actions)
            contentItem: Text {
                text: SymbolIcons.glyph("ellipsis")
                font: SymbolIcons.symbolFont(16)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.chromeTextSecondary
            }
            background: Rectangle {
                radius: 5
                color: actions.hovered ? Theme.hoverSurface : "transparent"
                border.color: actions.activeFocus ? Theme.selection : "transparent"
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 40
        spacing: 16

        ModelQuickMenu {
            id: thinking
            objectName: "thinkingMenu"
            caption: card.t("Thinking")
            label: card.row.thinking
            accessibleName: card.t("Thinking mode")
            enabled: card.row.enabled
            onPressed: card.models.presentThinkingMenu(card.row.id, thinking.control)
        }
        ModelQuickMenu {
            id: effort
            objectName: "effortMenu"
            caption: card.t("Thinking effort")
            label: card.row.effort
            showsIndicator: !card.row.budget
            accessibleName: card.row.budget ? card.t("Token budget") : card.t("Thinking effort")
            enabled: card.row.effortEnabled
            onPressed: card.models.presentEffortMenu(card.row.id, effort.control)
        }
        ModelQuickMenu {
            id: context
            objectName: "contextMenu"
            caption: card.t("Context")
            label: card.row.context
            accessibleName: card.t("Context")
            tip: card.t("Local context budget in estimated tokens; the model's actual limit is unchanged.")
            enabled: card.row.enabled
            onPressed: card.models.presentContextMenu(card.row.id, context.control)
        }
    }
}
