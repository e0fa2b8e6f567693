/*
 * Passes progress and time-remaining text to the view loaded from ProgressBox.qml. When
 * accessibility is active, it also announces the progress bar's value each time that value
 * changes.
 */
#include "qmlui/progressbox.h"

#include <QAccessible>
#include <QQuickItem>

ProgressBox::ProgressBox(QWidget *parent)
    : MessageTipBase(QStringLiteral("qrc:/qml/ProgressBox.qml"), parent)
{
}

void ProgressBox::setProgressValue(double fraction)
{
    sendToView(QStringLiteral("ProgressBox_setProgressValue"), fraction);
    QQuickItem *bar = viewItem(QStringLiteral("progressBar"));
    if (!bar || !QAccessible::isActive())
        return;
    // The value is read back from the view's "progressBar" item rather than taken from fraction,
    // so the announcement carries the number the bar holds.
    const QVariant percent = bar->property("value");
    // A repeated whole value sends no event. Because m_announcedPercent starts at -1, a first
    // reading of 0 is still announced.
    if (percent.toInt() == m_announcedPercent)
        return;
    m_announcedPercent = percent.toInt();
    QAccessibleValueChangeEvent event(bar, percent);
    QAccessible::updateAccessibility(&event);
}

void ProgressBox::setTimeRemaining(const QString &text)
{
    sendToView(QStringLiteral("ProgressBox_setTimeRemaining"), text);
}
