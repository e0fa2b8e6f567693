import QtQuick

// A clickable button on the painted rectangle: a highlight, a hover and a pressed overlay under
// the label. A click, or Return, Enter or Space while it has the keyboard focus, sends the
// button's objectName with "onClicked" to the widget side.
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

    function press() {
        eventManager.sendToWidget(button.objectName, "onClicked")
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

    // Takes the keyboard focus for the button and stands for it to assistive technology: the
    // painted item, registered at version 1.0, does not have the focus chain's property itself.
    Item {
        id: keyTarget

        objectName: "keyTarget"
        anchors.fill: parent
        activeFocusOnTab: true

        Accessible.role: Accessible.Button
        Accessible.name: button.buttonText
        Accessible.focusable: true
        Accessible.ignored: !button.visible
        Accessible.onPressAction: button.press()

        Keys.onPressed: (event) => {
            if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter
                    && event.key !== Qt.Key_Space)
                return
            event.accepted = true
            // Holding the key down presses once.
            if (!event.isAutoRepeat)
                button.press()
        }
    }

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
            button.press()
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

    // The keyboard focus: a ring inside the border in the button's own text colour, which the
    // style keeps readable on both the button and the dialog.
    Rectangle {
        id: focusMark

        objectName: "focusMark"
        anchors.fill: parent
        anchors.margins: 5
        visible: keyTarget.activeFocus
        color: "transparent"
        border.width: 2
        border.color: button.style("按钮焦点-边框颜色", button.restingTextColor())
        radius: Math.max(0, button.radius - 5)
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
