/*
 * Implements the driver's polling: every 10 ms it checks whether the dialog named by the first
 * queued step is visible and, once the step's button item is laid out, runs the step's check and
 * clicks the button's centre through QTest. A step leaves the queue only when it is carried out,
 * so it waits for its dialog however long that takes. When no expected dialog is up, a visible
 * modal MessageTipBase that stays unclaimed for 500 polls is closed, so its nested loop ends.
 */
#include "dialogdriver.h"

#include "qmlui/messagetipbase.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

namespace {
QQuickItem *viewItem(MessageTipBase *box, const QString &objectName)
{
    auto *view = box->findChild<QQuickWidget *>();
    // Null when the box has no QML view or its root is not loaded yet; callers treat that as not
    // ready.
    if (!view || !view->rootObject())
        return nullptr;
    return view->rootObject()->findChild<QQuickItem *>(objectName);
}
} // namespace

DialogDriver::DialogDriver(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
    // Started in the constructor, so steps queued later are picked up with no further call.
    m_timer.start(10);
}

void DialogDriver::press(const QString &dialogClass, const QString &button, const Check &check)
{
    m_steps << Step { dialogClass, button, check };
}

QString DialogDriver::viewText(MessageTipBase *box, const QString &objectName)
{
    QQuickItem *item = viewItem(box, objectName);
    return item ? item->property("text").toString() : QString();
}

DialogDriver::Check DialogDriver::recordText(QString *text)
{
    // The pointer is captured and written each time the check runs, so its target must outlive the
    // step.
    return [text](MessageTipBase *box) { *text = viewText(box, QStringLiteral("contextText")); };
}

MessageTipBase *DialogDriver::visibleDialog(const QString &dialogClass)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<MessageTipBase *>(widget);
        // The class name must match exactly, so subclasses of the named class are not picked.
        if (box && box->isVisible() && QLatin1String(box->metaObject()->className()) == dialogClass)
            return box;
    }
    return nullptr;
}

void DialogDriver::closeStrayModal()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<MessageTipBase *>(widget);
        if (!box || !box->isVisible() || !box->isModal())
            continue;
        // About five seconds at 10 ms per poll; the count resets whenever no modal box is up or a
        // step finds its dialog.
        if (++m_strayPolls < 500)
            return;
        m_strayPolls = 0;
        // A failing test must not hang in the event loop of a dialog it never expected.
        qWarning() << "DialogDriver: closing a" << box->metaObject()->className()
                   << "no step was waiting for";
        box->close();
        return;
    }
    m_strayPolls = 0;
}

void DialogDriver::poll()
{
    MessageTipBase *box = m_steps.isEmpty() ? nullptr : visibleDialog(m_steps.front().dialogClass);
    if (!box) {
        closeStrayModal();
        return;
    }
    m_strayPolls = 0;
    const bool looksOnly = m_steps.front().button.isEmpty();
    QQuickItem *button = looksOnly ? nullptr : viewItem(box, m_steps.front().button);
    // A button that is not yet visible, or is still zero wide, is waited for on later polls rather
    // than clicked.
    if (!looksOnly && (!button || !button->isVisible() || button->width() <= 0))
        return;
    const Step step = m_steps.takeFirst();
    if (step.check)
        step.check(box);
    if (looksOnly)
        return;
    auto *view = box->findChild<QQuickWidget *>();
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    // Recorded before the click, since the click may open a nested modal loop that returns only
    // later.
    pressed << step.dialogClass;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}
