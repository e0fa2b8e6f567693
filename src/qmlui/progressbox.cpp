#include "qmlui/progressbox.h"

ProgressBox::ProgressBox(QWidget *parent)
    : MessageTipBase(QStringLiteral("qrc:/qml/ProgressBox.qml"), parent)
{
}

void ProgressBox::setProgressValue(double fraction)
{
    sendToView(QStringLiteral("ProgressBox_setProgressValue"), fraction);
}

void ProgressBox::setTimeRemaining(const QString &text)
{
    sendToView(QStringLiteral("ProgressBox_setTimeRemaining"), text);
}
