/*
 * Lets a QML host widget freeze its scene. Disabling grabs the current frame, hides the Quick
 * window and paints that image instead. Enabling shows the window again and replays the last size
 * that arrived while the widget was frozen.
 */
#include "qmlui/quickwidget.h"

#include "diagnostics/crashtracescope.h"

#include <QPainter>
#include <QQuickWindow>
#include <QResizeEvent>

QuickWidget::QuickWidget(QWidget *parent)
    : QQuickWidget(parent)
{
}

void QuickWidget::setEnabled(bool enabled)
{
    CrashTraceScope scope(QStringLiteral("QuickWidget::setEnabled"));
    // Returning on an unchanged state keeps a second disable from overwriting the saved frame.
    if (enabled == isEnabled())
        return;
    if (!enabled) {
        QWidget::setEnabled(false);
        m_frozenFrame = grabFramebuffer();
        quickWindow()->setVisible(false);
        return;
    }
    QWidget::setEnabled(true);
    quickWindow()->setVisible(true);
    // Let the scene take up any size change that arrived while it was frozen.
    QResizeEvent resize(m_lastSize, m_lastSize);
    QQuickWidget::resizeEvent(&resize);
}

void QuickWidget::paintEvent(QPaintEvent *event)
{
    CrashTraceScope scope(QStringLiteral("QuickWidget::paintEvent"));
    if (isEnabled()) {
        QQuickWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_frozenFrame);
    painter.end();
    QWidget::paintEvent(event);
}

void QuickWidget::resizeEvent(QResizeEvent *event)
{
    CrashTraceScope scope(QStringLiteral("QuickWidget::resizeEvent"));
    // While the widget is disabled the scene is not resized. m_lastSize is still recorded every
    // time, so that setEnabled(true) can pass the latest size to the scene.
    if (isEnabled())
        QQuickWidget::resizeEvent(event);
    m_lastSize = event->size();
}
