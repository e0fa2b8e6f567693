#include "qmlui/quickwidgetaccessible.h"

#include "qmlui/quickwidget.h"

#include <QApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// The QuickWidget whose scene this window is; null for any other window.
QuickWidget *hostOfScene(QQuickWindow *scene)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *host = qobject_cast<QuickWidget *>(widget);
        if (host && host->quickWindow() == scene)
            return host;
    }
    return nullptr;
}

// Our interface for a progress bar or spinner of a view, null for other items. Qt asks for an
// item's interface already while the view is being built, before the item has its role or
// window, and keeps the plain one it made then: that one is replaced.
QAccessibleInterface *indicatorInterface(QQuickItem *item)
{
    const QAccessible::Role role = QuickIndicatorAccessible::declaredRole(item);
    if (role != QAccessible::ProgressBar && role != QAccessible::Animation)
        return nullptr;
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(item);
    if (interface && !dynamic_cast<QuickIndicatorAccessible *>(interface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(interface));
        interface = QAccessible::queryAccessibleInterface(item);
    }
    return interface;
}

// An item that says what it is to assistive technology: one with an accessible role. Qt gives
// every other item a plain client area.
bool isExposed(QAccessibleInterface *item)
{
    const QAccessible::Role role = item->role();
    if (role == QAccessible::Client || role == QAccessible::Pane || role == QAccessible::NoRole)
        return false;
    // A text with nothing in it has nothing to say.
    return role != QAccessible::StaticText || !item->text(QAccessible::Name).isEmpty();
}

// The shown items under item that say what they are, in the order of the view, looking through
// the plain items between.
void collectExposed(QQuickItem *item, QList<QAccessibleInterface *> &found)
{
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (!child->isVisible())
            continue;
        QAccessibleInterface *interface = indicatorInterface(child);
        if (!interface)
            interface = QAccessible::queryAccessibleInterface(child);
        if (interface && isExposed(interface))
            found.append(interface);
        else
            collectExposed(child, found);
    }
}

// The Accessible properties the view gave the item: an object among its children.
QObject *accessibleAttached(QObject *item)
{
    const QObjectList children = item->children();
    for (QObject *child : children) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    }
    return nullptr;
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QuickWidget"))
        return new QuickWidgetAccessible(static_cast<QuickWidget *>(object));
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        const QAccessible::Role role = QuickIndicatorAccessible::declaredRole(item);
        QuickWidget *host = item->window() ? hostOfScene(item->window()) : nullptr;
        if (host && (role == QAccessible::ProgressBar || role == QAccessible::Animation))
            return new QuickIndicatorAccessible(item, host);
        return nullptr;
    }
    // Asked first with the most derived class name, whatever the scene's class is.
    auto *scene = object->isWindowType() ? qobject_cast<QQuickWindow *>(object) : nullptr;
    if (QuickWidget *host = scene ? hostOfScene(scene) : nullptr)
        return new QuickSceneAccessible(scene, host);
    return nullptr;
}
} // namespace

QuickWidgetAccessible::QuickWidgetAccessible(QuickWidget *widget)
    : QAccessibleWidget(widget, QAccessible::Client)
{
}

void QuickWidgetAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QuickWidget *QuickWidgetAccessible::quickWidget() const
{
    return static_cast<QuickWidget *>(widget());
}

QList<QAccessibleInterface *> QuickWidgetAccessible::items() const
{
    // Qt asks for the scene's interface already while the widget is being built, when it cannot
    // yet be told apart from any window, and keeps the plain one it made then: that is replaced.
    QQuickWindow *scene = quickWidget()->quickWindow();
    QAccessibleInterface *sceneInterface = QAccessible::queryAccessibleInterface(scene);
    if (sceneInterface && !dynamic_cast<QuickSceneAccessible *>(sceneInterface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(sceneInterface));
        QAccessible::queryAccessibleInterface(scene);
    }

    QList<QAccessibleInterface *> found;
    if (QQuickItem *root = quickWidget()->rootObject())
        collectExposed(root, found);
    return found;
}

int QuickWidgetAccessible::childCount() const
{
    return items().size();
}

QAccessibleInterface *QuickWidgetAccessible::child(int index) const
{
    return items().value(index);
}

int QuickWidgetAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return items().indexOf(const_cast<QAccessibleInterface *>(child));
}

QAccessibleInterface *QuickWidgetAccessible::childAt(int x, int y) const
{
    for (int i = 0; i < childCount(); ++i) {
        QAccessibleInterface *item = child(i);
        if (item && item->rect().contains(x, y))
            return item;
    }
    return nullptr;
}

QAccessibleInterface *QuickWidgetAccessible::focusChild() const
{
    QQuickItem *focused = quickWidget()->quickWindow()->activeFocusItem();
    if (!focused || !quickWidget()->hasFocus())
        return nullptr;
    return QAccessible::queryAccessibleInterface(focused);
}

QuickSceneAccessible::QuickSceneAccessible(QQuickWindow *scene, QuickWidget *widget)
    : QAccessibleObject(scene)
    , m_widget(widget)
{
}

QAccessibleInterface *QuickSceneAccessible::widgetInterface() const
{
    return QAccessible::queryAccessibleInterface(m_widget);
}

bool QuickSceneAccessible::isValid() const
{
    return QAccessibleObject::isValid() && hostOfScene(static_cast<QQuickWindow *>(object()));
}

QAccessibleInterface *QuickSceneAccessible::parent() const
{
    return widgetInterface();
}

int QuickSceneAccessible::childCount() const
{
    return widgetInterface()->childCount();
}

QAccessibleInterface *QuickSceneAccessible::child(int index) const
{
    return widgetInterface()->child(index);
}

int QuickSceneAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return widgetInterface()->indexOfChild(child);
}

QAccessibleInterface *QuickSceneAccessible::childAt(int x, int y) const
{
    return widgetInterface()->childAt(x, y);
}

QAccessibleInterface *QuickSceneAccessible::focusChild() const
{
    return widgetInterface()->focusChild();
}

QString QuickSceneAccessible::text(QAccessible::Text type) const
{
    return widgetInterface()->text(type);
}

QAccessible::Role QuickSceneAccessible::role() const
{
    return QAccessible::Client;
}

QAccessible::State QuickSceneAccessible::state() const
{
    return widgetInterface()->state();
}

QRect QuickSceneAccessible::rect() const
{
    return widgetInterface()->rect();
}

QuickIndicatorAccessible::QuickIndicatorAccessible(QQuickItem *item, QuickWidget *widget)
    : QAccessibleObject(item)
    , m_widget(widget)
{
}

QAccessible::Role QuickIndicatorAccessible::declaredRole(QObject *item)
{
    QObject *attached = accessibleAttached(item);
    return attached ? QAccessible::Role(attached->property("role").toInt()) : QAccessible::NoRole;
}

QQuickItem *QuickIndicatorAccessible::item() const
{
    return static_cast<QQuickItem *>(object());
}

bool QuickIndicatorAccessible::isValid() const
{
    return QAccessibleObject::isValid() && m_widget;
}

QAccessibleInterface *QuickIndicatorAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(m_widget.data());
}

QString QuickIndicatorAccessible::text(QAccessible::Text type) const
{
    QObject *attached = accessibleAttached(object());
    switch (type) {
    case QAccessible::Name:
        return attached ? attached->property("name").toString() : QString();
    case QAccessible::Description:
        return attached ? attached->property("description").toString() : QString();
    case QAccessible::Value:
        return role() == QAccessible::ProgressBar ? currentValue().toString() + u'%' : QString();
    default:
        return QString();
    }
}

QAccessible::Role QuickIndicatorAccessible::role() const
{
    return declaredRole(object());
}

QAccessible::State QuickIndicatorAccessible::state() const
{
    QAccessible::State state;
    state.invisible = !item()->isVisible() || !m_widget->isVisible();
    // A turning spinner tells that something is under way.
    state.busy = role() == QAccessible::Animation;
    return state;
}

QRect QuickIndicatorAccessible::rect() const
{
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    return QRect(m_widget->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

void *QuickIndicatorAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::ValueInterface && role() == QAccessible::ProgressBar)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

QVariant QuickIndicatorAccessible::currentValue() const
{
    return item()->property("value");
}

QVariant QuickIndicatorAccessible::maximumValue() const
{
    return item()->property("maximumValue");
}

QVariant QuickIndicatorAccessible::minimumValue() const
{
    return item()->property("minimumValue");
}

QVariant QuickIndicatorAccessible::minimumStepSize() const
{
    return 1;
}
