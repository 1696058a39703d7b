import QtQuick

// The pattern behind images: white with grey squares (white level 0.87) where row + column is even.
Canvas {
    id: board

    property real square: 8

    renderStrategy: Canvas.Cooperative
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const context = getContext("2d");
        context.fillStyle = "white";
        context.fillRect(0, 0, width, height);
        context.fillStyle = Qt.rgba(0.87, 0.87, 0.87, 1);
        const columns = Math.ceil(width / square);
        const rows = Math.ceil(height / square);
        for (let r = 0; r < rows; ++r) {
            for (let c = 0; c < columns; ++c) {
                if ((r + c) % 2 === 0) {
                    context.fillRect(c * square, r * square, square, square);
                }
            }
        }
    }
}
