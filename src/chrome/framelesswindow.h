#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

class TrayWidget;
class QMouseEvent;

namespace Ui {
class FramelessWindow;
}

// A top-level window that draws its own title bar and border, moves by its title text, resizes at
// its edges and closes to the system tray.
class FramelessWindow : public QWidget
{
    Q_OBJECT

public:
    // What a press at the pointer's position would drag.
    enum DragDirection {
        Top,
        Bottom,
        Left,
        Right,
        TopLeft,
        BottomLeft,
        BottomRight,
        TopRight,
        Move,
        None
    };

    explicit FramelessWindow(QWidget *parent = nullptr);
    ~FramelessWindow() override;

    DragDirection dragDirection() const { return m_dragDirection; }
    TrayWidget *trayWidget() const { return m_trayWidget; }

public slots:
    // Set the drawn title text and icon; the native window title stays as it is.
    void setWindowTitle(const QString &text);
    void setWindowIcon(const QIcon &ico);

private slots:
    void on_applicationStateChanged(Qt::ApplicationState state);
    void on_minimizeButton_clicked();
    void on_restoreButton_clicked();
    void on_maximizeButton_clicked();
    void on_closeButton_clicked();
    void on_windowTitlebar_doubleClicked();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    virtual void checkBorderDragging(QMouseEvent *event, QObject *watched);

private:
    void styleWindow(bool active, bool normal);
    void updateDragDirection(const QPoint &globalPos);
    QRect resizedGeometry(const QPoint &globalPos) const;

    Ui::FramelessWindow *ui;
    bool m_bResizable = true;
    bool m_bPressed = false;
    QRect m_startGeometry;
    TrayWidget *m_trayWidget = nullptr;
    QPoint m_dragPos;
    DragDirection m_dragDirection = None;
};
