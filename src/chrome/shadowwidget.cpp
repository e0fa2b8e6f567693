/*
 * Only constructs the widget with no parent, making it a top-level window.
 */
#include "chrome/shadowwidget.h"

ShadowWidget::ShadowWidget()
    : QWidget(nullptr)
{
}
