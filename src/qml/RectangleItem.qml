import QtQuick
import RectangleItem 1.0 as Painted

// The painted rectangle with button-sized defaults; every TextButton is built on it.
Painted.RectangleItem {
    property string buttonText: "aaa"
    property int textSize: 12

    clip: true
    width: 120
    height: 30
    color: "transparent"
    borderWidth: 1
    borderColor: "#8372FF"
    radius: 15
    color1: "#5C8BFF"
    color2: "#9A68FF"
    gradientType: ""
}
