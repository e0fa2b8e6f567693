import QtQuick
import QtQuick.Controls

// A clickable button on the painted rectangle: a highlight, a hover and a pressed overlay under
// the label. A click sends the button's objectName with "onClicked" to the widget side.
RectangleItem {
    id: button

    enum Style { Rimless, Bordered }

    property int frameStyle: TextButton.Style.Bordered
    property bool isHighlight: false

    function style(key, fallback) {
        return globalStyle.getVariant(key, fallback)
    }

    function restingTextColor() {
        return isHighlight ? style("按钮高亮-文字颜色", "#E3E3E3") : style("按钮普通-文字颜色", "#E3E3E3")
    }

    function restingRadius() {
        return isHighlight ? style("按钮高亮-边框圆角", 0) : style("按钮普通-边框圆角", 0)
    }

    textSize: globalStyle.getFontSize("TextButton_textSize", 12)
    buttonText: ""

    color: style("按钮普通-背景颜色", "transparent")
    borderWidth: 1
    borderColor: style("按钮普通-边框颜色", "#8372FF")
    color1: style("按钮普通-背景颜色_gradientColor1", "transparent")
    color2: style("按钮普通-背景颜色_gradientColor2", "transparent")
    gradientType: style("按钮普通-背景颜色_orientation", "")

    Component.onCompleted: {
        if (isHighlight) {
            color = style("按钮高亮-背景颜色", "#8372FF")
            borderColor = style("按钮高亮-边框颜色", "transparent")
        } else {
            color = style("按钮普通-背景颜色", "transparent")
            borderColor = style("按钮普通-边框颜色", "#8372FF")
        }
        label.color = restingTextColor()
        radius = restingRadius()
    }

    onIsHighlightChanged: label.color = restingTextColor()

    MouseArea {
        id: mouseArea

        anchors.fill: parent
        hoverEnabled: true

        onEntered: {
            var hoverText = button.style("按钮悬浮-文字颜色", "#E3E3E3")
            label.color = hoverText === "transparent" ? button.restingTextColor() : hoverText
            button.radius = button.style("按钮悬浮-边框圆角", 0)
            hoverOverlay.visible = true
            cursorShape = Qt.PointingHandCursor
        }
        onExited: {
            label.color = button.restingTextColor()
            button.radius = button.restingRadius()
            hoverOverlay.visible = false
            pressedOverlay.visible = false
        }
        onPressed: pressedOverlay.visible = true
        onReleased: pressedOverlay.visible = false
        onClicked: {
            eventManager.sendToWidget(button.objectName, "onClicked")
            cursorShape = Qt.ArrowCursor
        }
    }

    RectangleItem {
        id: highlightOverlay

        objectName: "highlightOverlay"
        anchors.fill: parent
        visible: button.isHighlight
        color: button.style("按钮高亮-背景颜色", "transparent")
        color1: button.style("按钮高亮-背景颜色_gradientColor1", "transparent")
        color2: button.style("按钮高亮-背景颜色_gradientColor2", "transparent")
        gradientType: button.style("按钮高亮-背景颜色_orientation", "")
        borderWidth: 0
        borderColor: button.style("按钮高亮-边框颜色", "transparent")
        radius: button.style("按钮高亮-边框圆角", 0)
    }

    RectangleItem {
        id: hoverOverlay

        objectName: "hoverOverlay"
        anchors.fill: parent
        visible: false
        color: button.style("按钮悬浮-背景颜色", "transparent")
        color1: button.style("按钮悬浮-背景颜色_gradientColor1", "transparent")
        color2: button.style("按钮悬浮-背景颜色_gradientColor2", "transparent")
        gradientType: button.style("按钮悬浮-背景颜色_orientation", "")
        borderWidth: 0
        borderColor: button.style("按钮悬浮-边框颜色", "transparent")
        radius: button.style("按钮悬浮-边框圆角", 0)
    }

    RectangleItem {
        id: pressedOverlay

        objectName: "pressedOverlay"
        anchors.fill: parent
        visible: false
        color: button.style("按钮选中-背景颜色", "#33000000")
        color1: button.style("按钮选中-背景颜色_gradientColor1", "transparent")
        color2: button.style("按钮选中-背景颜色_gradientColor2", "transparent")
        gradientType: button.style("按钮选中-背景颜色_orientation", "")
        borderWidth: 0
        borderColor: button.style("按钮选中-边框颜色", "transparent")
        radius: button.style("按钮选中-边框圆角", 0)
    }

    Text {
        id: label

        objectName: "label"
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        font.bold: true
        font.pixelSize: button.textSize
        text: button.buttonText
    }
}
