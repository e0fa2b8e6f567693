#include "qmlui/messagetipbase.h"

#include "style/globalstyle.h"
#include "qmlui/dialogmanager.h"
#include "qmlui/qmleventmanager.h"
#include "qmlui/qmlwidgetcreator.h"
#include "qmlui/quickwidget.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QVBoxLayout>

namespace {
QString buttonObjectName(MessageTipBase::ButtonType type)
{
    switch (type) {
    case MessageTipBase::ButtonRight:
        return QStringLiteral("buttonRight");
    case MessageTipBase::ButtonMiddle:
        return QStringLiteral("buttonMiddle");
    case MessageTipBase::ButtonLeft:
        break;
    }
    return QStringLiteral("buttonLeft");
}
} // namespace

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
    m_quickWidget->installEventFilter(this);

    const QQmlProperty headline(m_quickWidget->rootObject(), QStringLiteral("headline"));
    if (headline.isValid()) {
        headline.connectNotifySignal(this, staticMetaObject.indexOfSlot("updateTitle()"));
        updateTitle();
    }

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

void MessageTipBase::setDefaultButton(ButtonType type)
{
    m_defaultButton = type;
}

void MessageTipBase::setTakesFocus(bool takesFocus)
{
    m_takesFocus = takesFocus;
}

void MessageTipBase::setVisible(bool visible)
{
    if (visible == isVisible()) {
        QDialog::setVisible(visible);
        return;
    }
    DialogManager *dialogs = DialogManager::getInstance();
    if (!visible) {
        if (m_holdsFocus || isActiveWindow())
            dialogs->handOverFocus();
        m_holdsFocus = false;
        QDialog::setVisible(false);
        return;
    }
    const bool activate = dialogs->takeFocusHandOver() || m_takesFocus;
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    // A modal window is given the focus as it is mapped (X11). The nested loop of exec() does
    // not need the modality: only one of the dialogs is ever shown.
    if (!activate)
        setWindowModality(Qt::NonModal);
    QDialog::setVisible(true);
    focusDefaultButton();
    if (!activate)
        return;
    // The window system grants the focus a little later; the dialog counts as holding it now,
    // so a dialog that follows at once still takes it over.
    m_holdsFocus = true;
    activateWindow();
}

void MessageTipBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isVisible())
        m_holdsFocus = isActiveWindow();
    QDialog::changeEvent(event);
}

// Marks the positive action for the moment the dialog has the keyboard focus.
void MessageTipBase::focusDefaultButton()
{
    QQuickItem *root = m_quickWidget->rootObject();
    if (!root)
        return;
    m_quickWidget->setFocus(Qt::OtherFocusReason);
    auto *button = root->findChild<QQuickItem *>(buttonObjectName(m_defaultButton));
    if (!button || !button->isVisible())
        return;
    if (auto *keyTarget = button->findChild<QQuickItem *>(QStringLiteral("keyTarget")))
        keyTarget->forceActiveFocus(Qt::OtherFocusReason);
}

void MessageTipBase::updateTitle()
{
    const QString headline
        = QQmlProperty::read(m_quickWidget->rootObject(), QStringLiteral("headline")).toString();
    const QString product
        = GlobalStyle::getInstance()->getVariant(GlobalStyle::productNameKey, QString()).toString();
    // The window's accessible name too, announced as it changes: what happens first, then whose
    // update it is.
    if (product.isEmpty())
        setWindowTitle(headline);
    else if (headline.isEmpty())
        setWindowTitle(product);
    else
        setWindowTitle(QStringLiteral("%1 – %2").arg(headline, product));
}

QQuickItem *MessageTipBase::viewItem(const QString &objectName) const
{
    QQuickItem *root = m_quickWidget->rootObject();
    return root ? root->findChild<QQuickItem *>(objectName) : nullptr;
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

// Only the left button drags. The release usually goes to the view, which keeps it, so while a
// drag runs the whole application is watched for it.
void MessageTipBase::mousePressEvent(QMouseEvent *event)
{
    endDrag();
    if (event->button() == Qt::LeftButton && !isMaximized()) {
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        m_dragging = true;
        qApp->installEventFilter(this);
    }
    event->accept();
}

void MessageTipBase::mouseReleaseEvent(QMouseEvent *event)
{
    endDrag();
    event->accept();
}

void MessageTipBase::mouseMoveEvent(QMouseEvent *event)
{
    // A move without the left button held means its release went by unseen.
    if (!(event->buttons() & Qt::LeftButton))
        endDrag();
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    event->accept();
}

bool MessageTipBase::eventFilter(QObject *watched, QEvent *event)
{
    // While dragging the filter sits on the application: the release ends the drag wherever it
    // is delivered.
    if (m_dragging && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        endDrag();
    // A window the window manager does not manage is not given the focus by a click on it.
    if (watched == m_quickWidget && event->type() == QEvent::MouseButtonPress && !isActiveWindow())
        activateWindow();
    return QDialog::eventFilter(watched, event);
}

void MessageTipBase::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    qApp->removeEventFilter(this);
}

void MessageTipBase::keyPressEvent(QKeyEvent *event)
{
    // Escape would reject the dialog; the controller alone decides when a box closes.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

