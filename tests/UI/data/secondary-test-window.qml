import QtQuick

// A stand-in for a program window: it closes itself from its own click handler and keeps working
// in that handler after the close.
Window {
    id: root

    property var controller
    property string greeting
    property int clicksAfterClose: 0

    title: "title from QML"
    width: 320
    height: 200
    color: "#336699"

    Text {
        anchors.centerIn: parent
        text: root.greeting
        color: "white"
    }

    MouseArea {
        anchors.fill: parent
        onClicked: {
            root.controller.close()
            root.clicksAfterClose += 1
        }
    }
}
