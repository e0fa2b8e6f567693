import QtQuick
import QtQuick.Templates as T

// The offer of a new version: headline, version and date, scrollable release notes and
// Update / Close buttons.
Rectangle {
    id: root

    property string strVersionText: "9.0.1"
    property string strReleasedDate: "2020-8-17"
    property string strUpdateInfo: ""
    property string buttonRightText: qsTr("Update")
    property string buttonmiddleText: ""
    property string buttonleftText: qsTr("Close")
    property int topHeight: 30
    // Names the dialog's window.
    readonly property string headline: qsTr("A new version is available.")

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
            case "UpdateInfoBox_setVersion": root.strVersionText = value; break
            case "UpdateInfoBox_setReleasedDate": root.strReleasedDate = value; break
            case "UpdateInfoBox_setReleasedDateQT5":
                root.strReleasedDate = Qt.formatDateTime(new Date(value), "yyyy-MM-dd")
                break
            case "UpdateInfoBox_setUpdateInfo": root.strUpdateInfo = value; break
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
            horizontalAlignment: Text.AlignHCenter
            color: globalStyle.getVariant("标题颜色", "#8372FF")
            text: qsTr("Software updata")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
            objectName: "headline"
            x: 50
            width: 540
            height: 18
            anchors.top: body.top
            anchors.topMargin: 60 - divider.height - root.topHeight
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 20
            color: globalStyle.getVariant("副标题颜色", "#E3E3E3")
            text: root.headline
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "versionLine"
            x: 50
            width: 540
            height: 12
            anchors.top: body.top
            anchors.topMargin: 57
            font.pixelSize: 12
            color: globalStyle.getVariant("文本内容颜色", "#E3E3E3")
            text: qsTr("Version") + " : " + root.strVersionText + "       "
                  + qsTr("Released Date") + " : " + root.strReleasedDate
            Accessible.role: Accessible.StaticText
            // The spaces only lay the line out.
            Accessible.name: qsTr("Version") + " : " + root.strVersionText + ", "
                             + qsTr("Released Date") + " : " + root.strReleasedDate
        }

        Rectangle {
            id: notesBox

            objectName: "notesBox"
            x: 50
            width: 560
            height: 200
            anchors.top: body.top
            anchors.topMargin: 99
            clip: true
            color: globalStyle.getVariant("文本框背景颜色", "#3B3C3D")
            gradient: Gradient {
                orientation: globalStyle.getVariant("文本框背景颜色_orientation", "vertical") === "vertical"
                             ? Gradient.Vertical : Gradient.Horizontal
                GradientStop { position: 0.0; color: globalStyle.getVariant("文本框背景颜色_gradientColor1", globalStyle.getVariant("文本框背景颜色", "#3B3C3D")) }
                GradientStop { position: 1.0; color: globalStyle.getVariant("文本框背景颜色_gradientColor2", globalStyle.getVariant("文本框背景颜色", "#3B3C3D")) }
            }
            radius: globalStyle.getVariant("文本框边框圆角", 4)
            border.color: globalStyle.getVariant("文本框边框颜色", "#8372FF")
            // A thicker border marks the notes as holding the keyboard focus.
            border.width: notesText.activeFocus ? 2 : 1

            Flickable {
                id: notesFlick

                objectName: "notesFlick"
                anchors.fill: parent
                contentWidth: width
                contentHeight: notesText.height
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: notesText

                    objectName: "notesText"
                    x: 20
                    width: notesFlick.width - 20 - 16
                    height: implicitHeight
                    // Keeps the first and last lines off the box's border.
                    topPadding: 8
                    bottomPadding: 8
                    readOnly: true
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.readOnly: true
                    Accessible.multiLine: true
                    Accessible.focusable: true
                    // Read-only text moves no cursor, so the keys scroll the notes instead.
                    Keys.onPressed: (event) => {
                        const line = 3 * font.pixelSize
                        const page = notesFlick.height - line
                        let y = notesFlick.contentY
                        switch (event.key) {
                        case Qt.Key_Up: y -= line; break
                        case Qt.Key_Down: y += line; break
                        case Qt.Key_PageUp: y -= page; break
                        case Qt.Key_PageDown: y += page; break
                        case Qt.Key_Home: y = 0; break
                        case Qt.Key_End: y = notesFlick.contentHeight; break
                        default: return
                        }
                        event.accepted = true
                        notesFlick.contentY = Math.max(0, Math.min(y, notesFlick.contentHeight - notesFlick.height))
                    }
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WordWrap
                    font.pixelSize: 12
                    color: globalStyle.getVariant("文本内容颜色", "#E3E3E3")
                    text: root.strUpdateInfo
                }

                T.ScrollBar.vertical: MyScrollBar {
                    id: notesScrollBar

                    objectName: "notesScrollBar"
                    width: 8
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.rightMargin: -2
                    handlerNormaColor: globalStyle.getVariant("滚动条手柄颜色", "#8372FF")
                    handlerPressColor: globalStyle.getVariant("滚动条手柄颜色", "#8372FF")
                    visible: height - contentItem.height >= 10
                    background: Rectangle {
                        color: "transparent"

                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: 2
                            color: globalStyle.getVariant("滚动条背景颜色", "transparent")
                            gradient: Gradient {
                                orientation: globalStyle.getVariant("滚动条背景颜色_orientation", "vertical") === "vertical"
                                             ? Gradient.Vertical : Gradient.Horizontal
                                GradientStop { position: 0.0; color: globalStyle.getVariant("滚动条背景颜色_gradientColor1", globalStyle.getVariant("滚动条背景颜色", "transparent")) }
                                GradientStop { position: 1.0; color: globalStyle.getVariant("滚动条背景颜色_gradientColor2", globalStyle.getVariant("滚动条背景颜色", "transparent")) }
                            }
                        }
                    }
                }
            }
        }

        // Declared left to right, which is the order Tab moves the keyboard focus in.
        TextButton {
            id: buttonLeft

            objectName: "buttonLeft"
            width: 120
            height: 30
            textSize: 12
            anchors.left: body.left
            anchors.leftMargin: 50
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
            anchors.rightMargin: 50
            anchors.bottomMargin: 30
            buttonText: root.buttonRightText
            visible: root.buttonRightText !== ""
        }
    }
}
