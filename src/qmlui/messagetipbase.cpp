#include "qmlui/messagetipbase.h"

#include "style/globalstyle.h"
#include "qmlui/dialogmanager.h"
#include "qmlui/qmleventmanager.h"
#include "qmlui/qmlwidgetcreator.h"
#include "qmlui/quickwidget.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

MessageTipBase::MessageTipBase(const QString &qmlUrl, QWidget *parent)
    : QDialog(parent)
    , m_qmlUrl(qmlUrl)
{
    setWindowFlags(Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(m_shadowMargin, m_shadowMargin, m_shadowMargin, m_shadowMargin);

    m_quickWidget = QmlWidgetCreator::createQmlWidget(m_qmlUrl, this);

    GlobalStyle *style = GlobalStyle::getInstance();
    if (!style->graphicsApiOpenGL()) {
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setBlurRadius(3.4);
        shadow->setOffset(0, 0);
        const QVariant color = style->getVariant(QStringLiteral("对话框边框投影颜色"),
                                                 QColor(8, 0, 25, 76).name(QColor::HexArgb));
        shadow->setColor(QColor(color.toString()));
        m_quickWidget->setGraphicsEffect(shadow);
    }
    layout->addWidget(m_quickWidget);

    connect(
        QmlEventManager::getInstance(m_quickWidget), &QmlEventManager::emitWidgetEvent, this,
        [this](const QString &eventName) { onWidgetEvent(eventName); }, Qt::DirectConnection);

    DialogManager::getInstance()->addDialog(this);
}

MessageTipBase::~MessageTipBase()
{
    DialogManager::getInstance()->removeDialog(this);
}

void MessageTipBase::setBoxSize(int width, int height)
{
    setFixedSize(width + 2 * m_shadowMargin, height + 2 * m_shadowMargin);
}

void MessageTipBase::sendToView(const QString &eventName, const QVariant &value)
{
    QmlEventManager::getInstance(m_quickWidget)->sendToQml(eventName, value);
}

void MessageTipBase::onWidgetEvent(const QString &eventName)
{
    if (eventName == QLatin1String("buttonRight"))
        emit buttonEvent(ButtonRight);
    else if (eventName == QLatin1String("buttonMiddle"))
        emit buttonEvent(ButtonMiddle);
    else if (eventName == QLatin1String("buttonLeft"))
        emit buttonEvent(ButtonLeft);
}

void MessageTipBase::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !isMaximized()) {
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        m_dragging = true;
    }
    event->accept();
}

void MessageTipBase::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
}

void MessageTipBase::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

void MessageTipBase::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog; the controller alone decides when a box closes.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}
