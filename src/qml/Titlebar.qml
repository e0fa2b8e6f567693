import QtQuick

// The dialog's title strip: a rectangle twice the strip's height, clipped so that only its top
// corners show rounded.
Item {
    property int titleHeight: 30

    clip: true

    Rectangle {
        x: 0
        y: 0
        width: parent.width
        height: parent.height * 2
        color: globalStyle.getVariant("标题栏颜色", "#2E2F30")
        // Until the host sends a style, the gradient stops fall back to the base colour, so the
        // dialog is never see-through.
        gradient: Gradient {
            orientation: globalStyle.getVariant("标题栏颜色_orientation", "vertical") === "vertical"
                         ? Gradient.Vertical : Gradient.Horizontal
            GradientStop { position: 0.0; color: globalStyle.getVariant("标题栏颜色_gradientColor1", globalStyle.getVariant("标题栏颜色", "#2E2F30")) }
            GradientStop { position: 1.0; color: globalStyle.getVariant("标题栏颜色_gradientColor2", globalStyle.getVariant("标题栏颜色", "#2E2F30")) }
        }
        radius: globalStyle.getVariant("对话框边框圆角", 4)
        border.color: globalStyle.getVariant("对话框边框颜色", "#8372FF")
        border.width: 1
    }
}
