import QtQuick

// The dialog's title strip: a rectangle twice the strip's height, clipped so that only its top
// corners show rounded. At its left, the product's icon and name when the host's style names
// them.
Item {
    property int titleHeight: 30
    // How wide the product's name may grow; a strip with a title of its own in the middle keeps
    // the name out of it.
    property real productNameMaxWidth: width / 2 - 120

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

    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Image {
            objectName: "productIcon"
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            // Checked by the style dictionary: empty unless it is a local image that loads.
            source: globalStyle.getVariant("产品图标文件路径_url", "")
            sourceSize: Qt.size(64, 64)
            fillMode: Image.PreserveAspectFit
            mipmap: true
            visible: source != ""
            Accessible.ignored: true
        }

        Text {
            objectName: "productName"
            width: Math.min(implicitWidth, Math.max(0, productNameMaxWidth))
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 12
            elide: Text.ElideRight
            color: globalStyle.getVariant("标题颜色", "#8372FF")
            text: globalStyle.getVariant("产品名称", "")
            visible: text !== ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
        }
    }
}
