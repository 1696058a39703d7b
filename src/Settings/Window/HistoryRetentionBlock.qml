import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillfen

// The "History" section: limit by count or by age, and what history and pinboards take on disk.
SettingsDetailSection {
    id: block

    function t(key) {
        return Language.table.string(key)
    }

    title: t("History")

    HistoryRetentionModel {
        id: retention
    }

    SettingsSegments {
        objectName: "retentionMode"
        Layout.fillWidth: true
        accessibleName: block.t("Limit history by")
        titles: [block.t("Number of clips"), block.t("Age of clips")]
        current: retention.draftMode
        onChosen: index => retention.chooseMode(index)
    }

    SettingsDetailRow {
        visible: retention.draftMode === 0
        title: block.t("Keep at most")

        Text {
            objectName: "limitText"
            anchors.verticalCenter: parent.verticalCenter
            text: retention.limitText
            textFormat: Text.PlainText
            font: QuillfenTypography.body
            color: Theme.chromeTextPrimary
        }
        SettingsStepButton {
            objectName: "limitDown"
            symbol: "minus"
            enabled: retention.canLowerLimit
            onClicked: retention.stepLimit(-1)
        }
        SettingsStepButton {
            objectName: "limitUp"
            symbol: "plus"
            enabled: retention.canRaiseLimit
            onClicked: retention.stepLimit(1)
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 8

        ColumnLayout {
            visible: retention.draftMode === 1
            Layout.fillWidth: true
            Layout.topMargin: 2
            Layout.bottomMargin: 2
            spacing: 9

            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: block.t("Remove clips older than")
                    font: QuillfenTypography.body
                    color: Theme.chromeTextPrimary
                }
                Text {
                    text: retention.sliderTitle
                    font: QuillfenTypography.system(13, Font.DemiBold)
                    color: Theme.selection
                }
            }

            Slider {
                id: ageSlider
                objectName: "ageSlider"
                Layout.fillWidth: true
                from: 0
                to: 9
                stepSize: 1
                snapMode: Slider.SnapAlways
                value: retention.sliderValue
                onMoved: retention.setSliderValue(value)
                onPressedChanged: retention.setSliderEditing(pressed)
            }

            Row {
                Layout.fillWidth: true
                Repeater {
                    model: retention.presetShortTitles
                    delegate: Text {
                        required property string modelData
                        required property int index
                        width: parent.width / 10
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        font: QuillfenTypography.system(10, index === Math.round(retention.sliderValue)
                                                        ? Font.Bold : Font.Medium)
                        color: index === Math.round(retention.sliderValue) ? Theme.selection
                                                                            : Theme.chromeTextSecondary
                    }
                }
            }
        }

        SettingsCaption {
            Layout.topMargin: retention.draftMode === 1 ? 4 : 0
            text: block.t("Pruning applies to this Mac's history. Pinned clips are never removed.")
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Text {
                Layout.fillWidth: true
                text: block.t("History and pinboards on disk")
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }
            Text {
                objectName: "storageSummary"
                text: retention.storageSummary
                font: QuillfenTypography.caption
                color: Theme.chromeTextSecondary
            }
        }
    }
}
