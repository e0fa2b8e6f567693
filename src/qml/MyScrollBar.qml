import QtQuick
import QtQuick.Templates 2.15 as T

// A thin scroll bar whose handle shows only while the content is being moved.
T.ScrollBar {
    id: control

    property color handlerNormaColor: "darkCyan"
    property color handlerHoverColor: Qt.lighter(handlerNormaColor)
    property color handlerPressColor: Qt.darker(handlerNormaColor)

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 2
    visible: control.policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    contentItem: Rectangle {
        implicitWidth: control.interactive ? 6 : 2
        implicitHeight: control.interactive ? 6 : 2

        radius: width / 2
        color: control.pressed ? control.handlerPressColor
                               : control.hovered ? control.handlerHoverColor
                                                 : control.handlerNormaColor
        opacity: 0.0

        states: State {
            name: "active"
            when: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
            PropertyChanges {
                target: control.contentItem
                opacity: 0.75
            }
        }

        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation {
                    target: control.contentItem
                    property: "opacity"
                    duration: 200
                    to: 0.0
                }
            }
        }
    }
}
