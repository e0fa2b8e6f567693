#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class MessageTipBase;

// Presses the buttons of the controller's dialogs with mouse events on their QML views. Modal
// dialogs run nested event loops, so the presses come from a timer inside those loops.
class DialogDriver : public QObject
{
    Q_OBJECT

public:
    using Check = std::function<void(MessageTipBase *box)>;

    explicit DialogDriver(QObject *parent = nullptr);

    // When a visible dialog of class dialogClass shows button (an object name such as
    // "buttonRight"), run check on it and click the button; with an empty button, only run check
    // (inside the dialog's event loop, while it is up). Steps run in the order given.
    void press(const QString &dialogClass, const QString &button, const Check &check = {});
    bool isDone() const { return m_steps.isEmpty(); }

    // Dialogs the driver has pressed a button on, by class name, in order.
    QStringList pressed;

    // The text property of the view item with that object name.
    static QString viewText(MessageTipBase *box, const QString &objectName);
    // A check that keeps the box's main text ("contextText") in *text.
    static Check recordText(QString *text);
    // The visible dialog of that class, or null.
    static MessageTipBase *visibleDialog(const QString &dialogClass);

private:
    struct Step
    {
        QString dialogClass;
        QString button;
        Check check;
    };

    void poll();
    void closeStrayModal();

    QList<Step> m_steps;
    QTimer m_timer;
    int m_strayPolls = 0;
};
