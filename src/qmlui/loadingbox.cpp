/*
 * Hosts the loading box's QML view in the common dialog host.
 */
#include "qmlui/loadingbox.h"

LoadingBox::LoadingBox(QWidget *parent)
    : MessageTipBase(QStringLiteral("qrc:/qml/LoadingBox.qml"), parent)
{
}
