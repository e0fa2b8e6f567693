#pragma once

#include <QWidget>

// A plain parentless widget of the window-chrome family; it adds nothing to QWidget.
class ShadowWidget : public QWidget
{
    Q_OBJECT

public:
    ShadowWidget();
};
