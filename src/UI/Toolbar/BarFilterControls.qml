import QtQuick
import Quillfen

// The clip filter group of the top bar: content type, source application and copy date.
Row {
    id: group

    required property BarFilterGroups groups
    required property BarFilterBridge filterBridge
    property bool compact: false

    spacing: group.groups.spacing()

    // Titles show whole while the bar has room; the top bar gives the group its width.
    readonly property real standardWidth: typeButton.standardWidth + sourceButton.standardWidth
                                          + dateButton.standardWidth + 2 * spacing
    readonly property real wantedWidth: Math.max(typeButton.wantedWidth, typeButton.standardWidth)
                                        + Math.max(sourceButton.wantedWidth, sourceButton.standardWidth)
                                        + Math.max(dateButton.wantedWidth, dateButton.standardWidth) + 2 * spacing

    function fitted(button) {
        return group.groups.fittedWidth(button.standardWidth, button.wantedWidth, standardWidth, wantedWidth,
                                        group.width);
    }

    NativeBarFilterButton {
        id: typeButton

        readonly property real standardWidth: group.groups.buttonSize(field, group.compact).width

        anchors.verticalCenter: parent.verticalCenter
        width: group.fitted(typeButton)
        height: group.groups.buttonSize(field, group.compact).height
        field: "type"
        bridge: group.filterBridge
        title: group.groups.typeTitle
        accessibilityLabel: Language.table.string("Content Type")
        options: group.groups.typeOptions
        selectedID: group.groups.typeSelectedID
        active: group.groups.typeActive
        onSelected: id => group.groups.selectType(id)
    }

    NativeBarFilterButton {
        id: sourceButton

        readonly property real standardWidth: group.groups.buttonSize(field, group.compact).width

        anchors.verticalCenter: parent.verticalCenter
        width: group.fitted(sourceButton)
        height: group.groups.buttonSize(field, group.compact).height
        field: "source"
        bridge: group.filterBridge
        title: group.groups.sourceTitle
        accessibilityLabel: Language.table.string("Source App")
        options: group.groups.sourceOptions
        selectedID: group.groups.sourceSelectedID
        active: group.groups.sourceActive
        onSelected: id => group.groups.selectSource(id)
    }

    NativeBarFilterButton {
        id: dateButton

        readonly property real standardWidth: group.groups.buttonSize(field, group.compact).width

        anchors.verticalCenter: parent.verticalCenter
        width: group.fitted(dateButton)
        height: group.groups.buttonSize(field, group.compact).height
        field: "date"
        bridge: group.filterBridge
        title: group.groups.dateTitle
        accessibilityLabel: Language.table.string("Copied Date")
        options: group.groups.dateOptions
        selectedID: group.groups.dateSelectedID
        active: group.groups.dateActive
        onSelected: id => group.groups.selectDate(id)
    }
}
