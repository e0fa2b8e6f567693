/*
 * Draws a frameless top-level window and handles its moves, resizes and state changes by hand. An
 * application-wide event filter feeds mouse moves, presses and releases to the drag handlers while
 * the window is not maximised: with no button down, updateDragDirection picks an edge or the title
 * and sets the cursor; with the left button down, the window moves or resizedGeometry reshapes it.
 * styleWindow switches margins, corners and colours between the normal and the maximised or
 * full-screen looks. Closing hides the window and shows the tray icon.
 */
#include "chrome/framelesswindow.h"
#include "ui_framelesswindow.h"

#include "chrome/traywidget.h"
#include "qmlui/dialogmanager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QMouseEvent>

namespace {

// Width of the band inside the frame's border where a press resizes the window.
const int edgeBand = 5;
// The transparent margin between the window's edge and its drawn frame in the normal state.
const int shadowReach = 15;

// Window state without the active flag, so comparisons see only normal, minimised, maximised or
// full screen.
Qt::WindowStates shownState(const QWidget *widget)
{
    return widget->windowState() & ~Qt::WindowActive;
}

} // namespace

FramelessWindow::FramelessWindow(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FramelessWindow)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    // A translucent background keeps the shadow margin around the drawn frame see-through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);

    ui->setupUi(this);
    // The window starts in the normal state, where only the maximise button is shown.
    ui->restoreButton->hide();
    connect(ui->minimizeButton, &QToolButton::clicked, this,
            &FramelessWindow::on_minimizeButton_clicked);
    connect(ui->restoreButton, &QToolButton::clicked, this,
            &FramelessWindow::on_restoreButton_clicked);
    connect(ui->maximizeButton, &QToolButton::clicked, this,
            &FramelessWindow::on_maximizeButton_clicked);
    connect(ui->closeButton, &QToolButton::clicked, this, &FramelessWindow::on_closeButton_clicked);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &FramelessWindow::on_applicationStateChanged);
    setMouseTracking(true);
    // Edges are found from every mouse move in the application, since the frame's children would
    // otherwise swallow the moves near the border.
    qApp->installEventFilter(this);

    // The tray icon's constructor makes it visible, so it is hidden at once until closeEvent shows
    // it.
    m_trayWidget = new TrayWidget(this);
    m_trayWidget->hide();
}

FramelessWindow::~FramelessWindow()
{
    delete ui;
}

void FramelessWindow::setWindowTitle(const QString &text)
{
    ui->titleText->setText(text);
}

void FramelessWindow::setWindowIcon(const QIcon &ico)
{
    ui->icon->setPixmap(ico.pixmap(16, 16));
}

void FramelessWindow::on_applicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    // A maximised or minimised window keeps its current colours here; only the normal and
    // full-screen states are restyled.
    if (shownState(this) == Qt::WindowNoState)
        styleWindow(active, true);
    else if (shownState(this) & Qt::WindowFullScreen)
        styleWindow(active, false);
}

void FramelessWindow::on_minimizeButton_clicked()
{
    setWindowState(Qt::WindowMinimized);
}

void FramelessWindow::on_restoreButton_clicked()
{
    ui->restoreButton->hide();
    ui->maximizeButton->show();
    setWindowState(Qt::WindowNoState);
    update();
}

void FramelessWindow::on_maximizeButton_clicked()
{
    ui->restoreButton->show();
    ui->maximizeButton->hide();
    // Both the state and showMaximized are applied, and the flat active look is set without
    // waiting for changeEvent.
    setWindowState(Qt::WindowMaximized);
    showMaximized();
    styleWindow(true, false);
}

void FramelessWindow::on_closeButton_clicked()
{
    close();
}

void FramelessWindow::on_windowTitlebar_doubleClicked()
{
    const Qt::WindowStates state = shownState(this);
    if (state == Qt::WindowNoState) {
        on_maximizeButton_clicked();
        activateWindow();
        return;
    }
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    ui->restoreButton->hide();
    ui->maximizeButton->show();
    setWindowState(Qt::WindowNoState);
    update();
    activateWindow();
}

void FramelessWindow::changeEvent(QEvent *event)
{
    event->accept();
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = shownState(this);
    if (state == Qt::WindowNoState) {
        ui->restoreButton->hide();
        ui->maximizeButton->show();
        styleWindow(true, true);
    } else if (state & Qt::WindowMaximized) {
        ui->restoreButton->show();
        ui->maximizeButton->hide();
        styleWindow(true, false);
    }
}

void FramelessWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the widget from being closed; it is only hidden, and the tray
    // icon's Home shows it again.
    m_trayWidget->show();
    event->ignore();
    hide();
}

bool FramelessWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Maximised windows neither move nor resize, so their mouse events pass by untouched.
    if (!isMaximized()) {
        switch (event->type()) {
        case QEvent::MouseMove:
            checkBorderDragging(static_cast<QMouseEvent *>(event), watched);
            break;
        case QEvent::MouseButtonPress:
            // Presses on any widget reach mousePressEvent, so m_dragPos is taken from the global
            // position wherever the press lands.
            mousePressEvent(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            // The release handler runs only after a press this filter recorded; the flag is
            // cleared either way.
            if (m_bPressed)
                mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            m_bPressed = false;
            break;
        case QEvent::MouseButtonDblClick:
            m_bPressed = false;
            break;
        default:
            break;
        }
    }
    // Returns the base class's result, so the filter only observes and every event still reaches
    // its target.
    return QWidget::eventFilter(watched, event);
}

void FramelessWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_bResizable)
        return;
    // The title text's own rectangle, shifted up one pixel, is the area where a double click
    // toggles the state.
    const QRect titleArea = ui->titleText->rect().adjusted(0, -1, 0, -1);
    if (titleArea.contains(ui->titleText->mapFromGlobal(event->globalPosition().toPoint())))
        on_windowTitlebar_doubleClicked();
}

void FramelessWindow::mousePressEvent(QMouseEvent *event)
{
    // Only a left press outside the maximised state starts a drag; m_dragPos is the pointer's
    // offset from the frame's top left, constant while moving.
    if (isMaximized() || event->button() != Qt::LeftButton)
        return;
    m_bPressed = true;
    m_dragPos = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void FramelessWindow::mouseReleaseEvent(QMouseEvent *)
{
    m_bPressed = false;
    // A move, or a press away from any edge, has nothing to undo; a resize releases any mouse grab
    // and resets the cursor.
    if (m_dragDirection == Move || m_dragDirection == None)
        return;
    releaseMouse();
    setCursor(Qt::ArrowCursor);
}

void FramelessWindow::checkBorderDragging(QMouseEvent *event, QObject *watched)
{
    // While DialogManager reports any dialog, the pointer neither drags the window nor changes the
    // cursor.
    if (isMaximized() || !DialogManager::getInstance()->isEmpty())
        return;
    const QPoint globalPos = event->globalPosition().toPoint();
    if (!m_bPressed) {
        updateDragDirection(globalPos);
        return;
    }
    if (m_dragDirection == Move) {
        if (watched == this) {
            move(globalPos - m_dragPos);
            event->accept();
        }
        return;
    }
    if (m_dragDirection == None)
        return;
    const QRect geometry = resizedGeometry(globalPos);
    move(geometry.topLeft());
    setGeometry(geometry);
    update();
}

void FramelessWindow::styleWindow(bool active, bool normal)
{
    // In the normal state the shadowReach margin surrounds the drawn frame and corners are rounded
    // by 10 pixels; maximised or full screen, the frame fills the window with square corners.
    const int margin = normal ? shadowReach : 0;
    ui->verticalLayout_2->setContentsMargins(margin, margin, margin, margin);

    const QString radius = normal ? QStringLiteral("10") : QStringLiteral("0");
    ui->windowTitlebar->setStyleSheet(
        QStringLiteral("#windowTitlebar{border: 0px none palette(shadow); "
                       "border-top-left-radius:%1px; border-top-right-radius:%1px; "
                       "background-color:palette(%2); height:24px;}")
            .arg(radius, active ? QStringLiteral("shadow") : QStringLiteral("dark")));

    QString border;
    // Highlight when active and normal, dark when active otherwise, a fixed colour when inactive
    // and normal, shadow when inactive otherwise.
    if (active)
        border = normal ? QStringLiteral("palette(highlight)") : QStringLiteral("palette(dark)");
    else
        border = normal ? QStringLiteral("#0F0F10") : QStringLiteral("palette(shadow)");
    ui->windowFrame->setStyleSheet(
        QStringLiteral("#windowFrame{border:1px solid %1; border-radius:%2px %2px %2px %2px; "
                       "background-color:palette(Window);}")
            .arg(border, radius));
}

void FramelessWindow::updateDragDirection(const QPoint &globalPos)
{
    // The frame's corners are mapped to global coordinates, so the edge bands lie on the border,
    // not on the shadow margin.
    const QPoint frameTopLeft = ui->windowFrame->mapToGlobal(QPoint(0, 0));
    const QPoint frameBottomRight
        = ui->windowFrame->mapToGlobal(ui->windowFrame->rect().bottomRight());
    const int x = globalPos.x();
    const int y = globalPos.y();
    // Each band is edgeBand pixels wide, ends included: with the frame's left at x 100, the left
    // band covers x 100 to 105.
    const bool left = x >= frameTopLeft.x() && x <= frameTopLeft.x() + edgeBand;
    const bool top = y >= frameTopLeft.y() && y <= frameTopLeft.y() + edgeBand;
    const bool right = x >= frameBottomRight.x() - edgeBand && x <= frameBottomRight.x();
    const bool bottom = y >= frameBottomRight.y() - edgeBand && y <= frameBottomRight.y();

    struct Edge
    {
        bool hit;
        DragDirection direction;
        Qt::CursorShape cursor;
    };
    // Corners come first so a point in two bands picks the diagonal; the first hit wins.
    const Edge edges[] = {
        { left && top, TopLeft, Qt::SizeFDiagCursor },
        { right && bottom, BottomRight, Qt::SizeFDiagCursor },
        { left && bottom, BottomLeft, Qt::SizeBDiagCursor },
        { right && top, TopRight, Qt::SizeBDiagCursor },
        { left, Left, Qt::SizeHorCursor },
        { right, Right, Qt::SizeHorCursor },
        { top, Top, Qt::SizeVerCursor },
        { bottom, Bottom, Qt::SizeVerCursor },
    };
    if (m_bResizable) {
        for (const Edge &edge : edges) {
            if (!edge.hit)
                continue;
            m_dragDirection = edge.direction;
            setCursor(edge.cursor);
            return;
        }
    }

    const QRect title(ui->titleText->mapToGlobal(QPoint(0, 0)), ui->titleText->size());
    if (title.contains(globalPos)) {
        m_dragDirection = Move;
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (m_dragDirection == None)
        return;
    qDebug() << "dir!=NONE" << int(m_dragDirection);
    m_dragDirection = None;
    setCursor(Qt::ArrowCursor);
}

QRect FramelessWindow::resizedGeometry(const QPoint &globalPos) const
{
    const QPoint topLeft = mapToGlobal(rect().topLeft());
    const QPoint bottomRight = mapToGlobal(rect().bottomRight());
    const int x = globalPos.x();
    const int y = globalPos.y();
    const int minWidth = minimumWidth();
    const int minHeight = minimumHeight();
    // The pointer sits on the frame, shadowReach inside the window's own edge.
    const int newTop = bottomRight.y() - y + shadowReach >= minHeight ? y - shadowReach
                                                                      : bottomRight.y() - minHeight;
    const int newLeft = bottomRight.x() - x + shadowReach < minWidth ? bottomRight.x() - minWidth
                                                                     : x - shadowReach;
    // Width and height grow from the fixed top left to the pointer plus the shadow margin; only
    // TopRight and BottomLeft apply a minimum to them here.
    const int newWidth = x - topLeft.x() + shadowReach;
    const int newHeight = y - topLeft.y() + shadowReach;

    QRect geometry(topLeft, bottomRight);
    switch (m_dragDirection) {
    case Top:
        geometry.setTop(newTop);
        break;
    case Bottom:
        geometry.setHeight(newHeight);
        break;
    case Left:
        geometry.setLeft(newLeft);
        break;
    case Right:
        geometry.setWidth(newWidth);
        break;
    case TopLeft:
        geometry.setLeft(newLeft);
        geometry.setTop(newTop);
        break;
    case BottomLeft:
        geometry.setLeft(newLeft);
        geometry.setHeight(y - topLeft.y() < minHeight ? minHeight : newHeight);
        break;
    case BottomRight:
        geometry.setWidth(newWidth);
        geometry.setHeight(newHeight);
        break;
    case TopRight:
        geometry.setWidth(qMax(newWidth, minWidth));
        geometry.setTop(newTop);
        break;
    case Move:
    case None:
        break;
    }
    return geometry;
}
