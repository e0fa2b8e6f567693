#pragma once

#include <QDialog>
#include <QPoint>

class QQuickItem;
class QuickWidget;

// Common host of the dialogs: a frameless, always-on-top tool dialog whose content is one QML
// view, with a shadow band around it. Turns the view's button clicks into buttonEvent.
class MessageTipBase : public QDialog
{
    Q_OBJECT

public:
    enum ButtonType { ButtonRight = 0, ButtonMiddle = 1, ButtonLeft = 2 };
    Q_ENUM(ButtonType)

    MessageTipBase(const QString &qmlUrl, QWidget *parent);
    ~MessageTipBase() override;

    // Fixes the view to width × height; the window adds the shadow band on every side.
    void setBoxSize(int width, int height);

    // The button that holds the keyboard focus each time the dialog is shown: its positive
    // action. The right button unless told otherwise.
    void setDefaultButton(ButtonType type);

    // Whether showing the dialog takes the keyboard focus from whatever the user works in. Only
    // what the user asked for does; a dialog also takes the focus over from one of ours that
    // held it (see DialogManager).
    void setTakesFocus(bool takesFocus);

    void setVisible(bool visible) override;

signals:
    void buttonEvent(MessageTipBase::ButtonType type);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Sends one event to the view through the widget's event manager.
    void sendToView(const QString &eventName, const QVariant &value);
    // The view's item of that object name, or null.
    QQuickItem *viewItem(const QString &objectName) const;

private slots:
    // Names the window after the view's headline, for the window list and screen readers.
    void updateTitle();

private:
    void onWidgetEvent(const QString &eventName);
    void focusDefaultButton();
    void endDrag();

    QuickWidget *m_quickWidget = nullptr;
    QString m_qmlUrl;
    int m_shadowMargin = 5;
    QPoint m_dragOffset;
    bool m_dragging = false;
    ButtonType m_defaultButton = ButtonRight;
    bool m_takesFocus = false;
    // Has the keyboard focus, or asked for it and has not lost it since.
    bool m_holdsFocus = false;
};
