#pragma once

#include <QMenu>

// The tray menu: every event takes the plain widget route, past QMenu's own event handling.
class CMenu : public QMenu
{
    Q_OBJECT

public:
    using QMenu::QMenu;

protected:
    bool event(QEvent *event) override;
};
