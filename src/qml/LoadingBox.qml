import QtQuick

// The "checking for updates" box: a turning spinner, a message and a Cancel button.
Rectangle {
    id: root

    property string contextText: qsTr("Checking for updatable version")
    property color contextColor: globalStyle.getVariant("内容颜色", "#E3E3E3")
    property string titleText: ""
    property color titleColor: globalStyle.getVariant("标题颜色", "#8372FF")
    property string buttonRightText: qsTr("Cancel")
    property string buttonmiddleText: ""
    property string buttonleftText: ""
    property int topHeight: 30
    // Names the dialog's window.
    readonly property string headline: contextText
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

    Item {
        id: titleStrip

        x: 0
        y: 0
        width: root.width
        height: root.topHeight

        Titlebar {
            anchors.fill: parent
            titleHeight: root.topHeight
            productNameMaxWidth: root.titleText === "" ? width - 60 : width / 2 - 120
        }

        Text {
            width: 200
            height: 17
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 230
            anchors.rightMargin: 230
            anchors.topMargin: 7
            font.pixelSize: 12
            color: root.titleColor
            text: root.titleText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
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

        Item {
            id: spinner

            // Turns in 20-degree steps, a full turn in 1.8 s.
            property int angle: 0

            objectName: "spinner"
            // Says that the check is running.
            Accessible.role: Accessible.Animation
            Accessible.name: root.contextText
            height: 30
            anchors.top: body.top
            anchors.left: body.left
            anchors.right: body.right
            anchors.topMargin: root.contextTopMargin
            anchors.leftMargin: 30
            anchors.rightMargin: 460

            Image {
                anchors.fill: parent
                source: globalStyle.getVariant("等待图标文件路径", "qrc:/img/loading@2x.png")
                smooth: true
                mipmap: true
                rotation: spinner.angle
            }

            Timer {
                id: spinnerTimer

                objectName: "spinnerTimer"
                interval: 100
                repeat: true
                onTriggered: {
                    spinner.angle += 20
                    if (spinner.angle >= 360)
                        spinner.angle = 0
                }
            }

            Component.onCompleted: {
                if (globalStyle.getVariant("是否开启旋转动画", true))
                    spinnerTimer.start()
            }
        }

        Text {
            objectName: "contextText"
            height: 25
            anchors.top: body.top
            anchors.left: body.left
            anchors.right: body.right
            anchors.topMargin: root.contextTopMargin
            anchors.leftMargin: 70
            anchors.rightMargin: 30
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            wrapMode: Text.WordWrap
            font.pixelSize: 20
            color: root.contextColor
            text: root.contextText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
