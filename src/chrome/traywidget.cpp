/*
 * A system tray icon whose context menu holds Home, Quit, a sub-menu with Home again, and an entry
 * hosting a QML view. Home shows the parent widget and hides the icon, Quit ends the event loop,
 * and a double click on the icon works as Home. The menu and the two actions are parented to the
 * given widget; without one, the destructor deletes them.
 */
#include "chrome/traywidget.h"

#include "chrome/cmenu.h"
#include "qmlui/qmlwidgetcreator.h"
#include "qmlui/quickwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QWidgetAction>

TrayWidget::TrayWidget(QWidget *parent)
    : QSystemTrayIcon(parent)
    , m_parent(parent)
    , m_menu(new CMenu(parent))
    , m_quitAction(new QAction(QIcon(QStringLiteral(":/img/play.png")), tr("Quit"), parent))
    , m_homeAction(new QAction(QIcon(QStringLiteral(":/img/play.png")), tr("Home"), parent))
{
    // The QML view sits in a zero-margin layout inside a plain widget, which a QWidgetAction then
    // shows as a menu row.
    auto *entryWidget = new QWidget;
    auto *entryLayout = new QHBoxLayout(entryWidget);
    entryLayout->setContentsMargins(0, 0, 0, 0);
    entryLayout->setSpacing(0);
    QuickWidget *view = QmlWidgetCreator::createQmlWidget(
        QStringLiteral("qrc:/qml/MenuUpdateItem.qml"), entryWidget);
    view->setMinimumSize(100, 25);
    entryLayout->addWidget(view);
    auto *widgetEntry = new QWidgetAction(this);
    widgetEntry->setDefaultWidget(entryWidget);

    // Without a parent widget the main menu owns the sub-menu, so the destructor frees both.
    auto *subMenu = new CMenu(parent ? parent : m_menu);
    subMenu->addAction(m_homeAction);

    m_menu->addMenu(subMenu);
    m_menu->addAction(m_homeAction);
    m_menu->addSeparator();
    m_menu->addAction(m_quitAction);
    m_menu->addAction(widgetEntry);

    setContextMenu(m_menu);
    setIcon(QIcon(QStringLiteral(":/img/play.png")));
    setVisible(true);

    connect(m_homeAction, &QAction::triggered, this, &TrayWidget::showHome);
    connect(m_quitAction, &QAction::triggered, this, &TrayWidget::quitExe);
    connect(this, &QSystemTrayIcon::activated, this, &TrayWidget::onActivated);
    connect(widgetEntry, &QAction::triggered, this, [] { qDebug() << "111111111111111111"; });
}

TrayWidget::~TrayWidget()
{
    // Without a parent widget nobody else owns the menu and the actions.
    if (m_parent)
        return;
    delete m_menu;
    delete m_quitAction;
    delete m_homeAction;
}

void TrayWidget::showHome()
{
    if (m_parent)
        m_parent->show();
    // This hide is the tray icon's own, so the icon disappears while the window shows.
    hide();
}

void TrayWidget::quitExe()
{
    QCoreApplication::quit();
}

void TrayWidget::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        showHome();
}
