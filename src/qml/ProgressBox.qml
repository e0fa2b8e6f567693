import QtQuick

// The download progress: percentage line, bar, remaining time and a Cancel button.
Rectangle {
    id: root

    property real progressValue: 0.0
    // parseInt truncates, so 0.999 still reads 99 %.
    property string contextText: " " + qsTr("Downloading...") + "       " + parseInt(progressValue * 100) + "% "
    property color contextColor: globalStyle.getVariant("内容颜色", "#E3E3E3")
    property string timeLeftText: ""
    property string buttonRightText: qsTr("Cancel")
    property string buttonmiddleText: ""
    property string buttonleftText: ""
    property int topHeight: 30
    // Names the dialog's window.
    readonly property string headline: qsTr("Downloading...")
    property int contextTopMargin: 30

    anchors.fill: quickRoot
    color: globalStyle.getVariant("对话框背景颜色", "#2E2F30")
    // Until the host sends a style, the gradient stops fall back to the base colour, so the
    // dialog is never see-through.
    gradient: Gradient {
        orientation: globalStyle.getVariant("对话框背景颜色_orientation", "vertical") === "vertical"
                     ? Gradient.Vertical : Gradient.Horizontal
        GradientStop { position: 0.0; color: globalStyle.getVariant("对话框背景颜色_gradientColor1", globalStyle.getVariant("对话框背景颜色", "#2E2F30")) }
        GradientStop { position: 1.0; color: globalStyle.getVariant("对话框背景颜色_gradientColor2", globalStyle.getVariant("对话框背景颜色", "#2E2F30")) }
    }
    radius: globalStyle.getVariant("对话框边框圆角", 4)
    clip: true
    border.color: globalStyle.getVariant("对话框边框颜色", "#8372FF")
    border.width: 1

    Connections {
        target: eventManager

        function onEmitQmlEvent(eventName, value) {
            switch (eventName) {
            case "ProgressBox_setProgressValue": root.progressValue = value; break
            case "ProgressBox_setTimeRemaining": root.timeLeftText = value; break
            case "ProgressBox_setContextText": root.contextText = value; break
            case "ProgressBox_setButtonRightText": root.buttonRightText = value; break
            case "ProgressBox_setButtonmiddleText": root.buttonmiddleText = value; break
            case "ProgressBox_setButtonleftText": root.buttonleftText = value; break
            }
        }
    }

    Item {
        id: titleStrip

        x: 0
        y: 0
        width: root.width
        height: root.topHeight

        Titlebar {
            anchors.fill: parent
            titleHeight: root.topHeight
            productNameMaxWidth: width - 60
        }
    }

    Rectangle {
        id: divider

        height: 1
        anchors.top: titleStrip.bottom
        anchors.left: root.left
        anchors.right: root.right
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        color: globalStyle.getVariant("分割线颜色", "#0F0F10")
        gradient: Gradient {
            orientation: globalStyle.getVariant("分割线颜色_orientation", "vertical") === "vertical"
                         ? Gradient.Vertical : Gradient.Horizontal
            GradientStop { position: 0.0; color: globalStyle.getVariant("分割线颜色_gradientColor1", globalStyle.getVariant("分割线颜色", "#0F0F10")) }
            GradientStop { position: 1.0; color: globalStyle.getVariant("分割线颜色_gradientColor2", globalStyle.getVariant("分割线颜色", "#0F0F10")) }
        }
    }

    Item {
        id: body

        anchors.top: divider.bottom
        anchors.bottom: root.bottom
        anchors.left: root.left
        anchors.right: root.right

        // Presses on the body must not drag the dialog.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
        }

        Text {
            id: firstLine

            objectName: "contextText"
            height: 15
            anchors.top: body.top
            anchors.left: body.left
            anchors.right: body.right
            anchors.topMargin: root.contextTopMargin
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            wrapMode: Text.WordWrap
            font.pixelSize: 20
            color: root.contextColor
            text: root.contextText
            Accessible.role: Accessible.StaticText
            Accessible.name: text.trim()
        }

        Item {
            id: barArea

            // Read as a progress bar in percent; the host announces each change.
            readonly property real value: Math.floor(root.progressValue * 100)
            readonly property real minimumValue: 0
            readonly property real maximumValue: 100

            objectName: "progressBar"
            Accessible.role: Accessible.ProgressBar
            Accessible.name: root.headline

            height: 15
            anchors.top: firstLine.bottom
            anchors.left: body.left
            anchors.right: body.right
            anchors.topMargin: 15
            anchors.leftMargin: 30
            anchors.rightMargin: 30

            Rectangle {
                id: track

                objectName: "progressTrack"
                anchors.fill: parent
                anchors.topMargin: 5
                anchors.bottomMargin: 5
                color: globalStyle.getVariant("进度条背景颜色", "#454649")
                gradient: Gradient {
                    orientation: globalStyle.getVariant("进度条背景颜色_orientation", "vertical") === "vertical"
                                 ? Gradient.Vertical : Gradient.Horizontal
                    GradientStop { position: 0.0; color: globalStyle.getVariant("进度条背景颜色_gradientColor1", globalStyle.getVariant("进度条背景颜色", "#454649")) }
                    GradientStop { position: 1.0; color: globalStyle.getVariant("进度条背景颜色_gradientColor2", globalStyle.getVariant("进度条背景颜色", "#454649")) }
                }
                border.color: globalStyle.getVariant("进度条边框颜色", "transparent")
                border.width: 1
                radius: globalStyle.getVariant("进度条边框圆角", 3)
            }

            Rectangle {
                objectName: "progressFill"
                z: 3
                anchors.left: track.left
                anchors.bottom: track.bottom
                width: root.progressValue * track.width
                height: track.height
                color: globalStyle.getVariant("进度条填充块颜色", "#8372FF")
                gradient: Gradient {
                    orientation: globalStyle.getVariant("进度条填充块颜色_orientation", "vertical") === "vertical"
                                 ? Gradient.Vertical : Gradient.Horizontal
                    GradientStop { position: 0.0; color: globalStyle.getVariant("进度条填充块颜色_gradientColor1", globalStyle.getVariant("进度条填充块颜色", "#8372FF")) }
                    GradientStop { position: 1.0; color: globalStyle.getVariant("进度条填充块颜色_gradientColor2", globalStyle.getVariant("进度条填充块颜色", "#8372FF")) }
                }
                radius: globalStyle.getVariant("进度条填充块圆角", 3)
            }

            // The bar is not a control: clicks on it go nowhere.
            MouseArea {
                anchors.fill: parent
            }
        }

        Text {
            objectName: "timeLeftText"
            height: 10
            anchors.top: barArea.bottom
            anchors.left: body.left
            anchors.right: body.right
            anchors.topMargin: 10
            anchors.leftMargin: 30
            anchors.rightMargin: 30
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            wrapMode: Text.WordWrap
            font.pixelSize: 12
            color: root.contextColor
            text: " " + qsTr("Time left ") + " : " + root.timeLeftText
            Accessible.role: Accessible.StaticText
            // A new text is announced as a change of the name.
            Accessible.name: qsTr("Time left ").trim() + " : " + root.timeLeftText
        }

        // Declared left to right, which is the order Tab moves the keyboard focus in.
        TextButton {
            id: buttonLeft

            objectName: "buttonLeft"
            width: 120
            height: 30
            textSize: 12
            anchors.right: buttonMiddle.left
            anchors.rightMargin: 60
            anchors.bottom: body.bottom
            anchors.bottomMargin: 30
            buttonText: root.buttonleftText
            visible: root.buttonleftText !== ""
        }

        TextButton {
            id: buttonMiddle

            objectName: "buttonMiddle"
            width: 120
            height: 30
            textSize: 12
            anchors.right: buttonRight.left
            anchors.bottom: body.bottom
            anchors.rightMargin: 20
            anchors.bottomMargin: 30
            buttonText: root.buttonmiddleText
            visible: root.buttonmiddleText !== ""
        }

        TextButton {
            id: buttonRight

            objectName: "buttonRight"
            width: 120
            height: 30
            textSize: 12
            isHighlight: true
            anchors.right: body.right
            anchors.bottom: body.bottom
            anchors.rightMargin: 30
            anchors.bottomMargin: 30
            buttonText: root.buttonRightText
            visible: root.buttonRightText !== ""
        }
    }
}
