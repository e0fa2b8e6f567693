#pragma once

#include <QImage>
#include <QQuickWidget>

// A QML host widget that can be frozen: while disabled it hides the scene and paints its last
// frame.
class QuickWidget : public QQuickWidget
{
    Q_OBJECT

public:
    explicit QuickWidget(QWidget *parent = nullptr);

public slots:
    // Hides QWidget::setEnabled so that QML can freeze and thaw the view through "quickWidget".
    void setEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage m_frozenFrame;
    QSize m_lastSize;
};
