/*
 * Bypasses QMenu::event by calling its QWidget base class directly.
 */
#include "chrome/cmenu.h"

bool CMenu::event(QEvent *event)
{
    return QWidget::event(event);
}
