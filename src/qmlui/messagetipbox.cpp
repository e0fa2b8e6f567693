/*
 * Each setter passes one string to the view loaded from MessageBox.qml through the base class's
 * sendToView, under an event name of the form "MessageBox_set…Text". The class keeps no state of
 * its own, so the setters can be called in any order and any number of times.
 */
#include "qmlui/messagetipbox.h"

MessageTipBox::MessageTipBox(QWidget *parent)
    : MessageTipBase(QStringLiteral("qrc:/qml/MessageBox.qml"), parent)
{
}

void MessageTipBox::setContextText(const QString &text)
{
    sendToView(QStringLiteral("MessageBox_setContextText"), text);
}

void MessageTipBox::setContext2Text(const QString &text)
{
    sendToView(QStringLiteral("MessageBox_setContext2Text"), text);
}

void MessageTipBox::setButtonRightText(const QString &text)
{
    sendToView(QStringLiteral("MessageBox_setButtonRightText"), text);
}

void MessageTipBox::setButtonLeftText(const QString &text)
{
    // The view's event name has a lower-case "l".
    sendToView(QStringLiteral("MessageBox_setButtonleftText"), text);
}
