#pragma once

#include <QSystemTrayIcon>

class CMenu;
class QAction;

// The tray presence of a frameless window: shown while the window is closed to the tray; a double
// click or "Home" brings the window back, "Quit" ends the application.
class TrayWidget : public QSystemTrayIcon
{
    Q_OBJECT

public:
    explicit TrayWidget(QWidget *parent);
    ~TrayWidget() override;

public slots:
    void showHome();
    void quitExe();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QWidget *m_parent = nullptr;
    CMenu *m_menu = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_homeAction = nullptr;
};
