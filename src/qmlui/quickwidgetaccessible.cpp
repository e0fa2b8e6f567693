/*
 * Installs one accessibility factory that replaces Qt's interfaces for QuickWidget hosts, their
 * Quick scenes, and scene items whose Accessible role is one of the handled ones.
 * QuickWidgetAccessible lists as its children the visible exposed items found by walking the
 * view's item tree, and rebuilds that list on every query. QuickSceneAccessible forwards to the
 * widget's interface, so both report the same children. Interfaces that Qt cached before the
 * factory could recognise an object are deleted and queried again, so the replacements take
 * effect.
 */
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
    // Scans every widget of the application on each call and returns the first QuickWidget whose
    // quickWindow is scene.
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *host = qobject_cast<QuickWidget *>(widget);
        if (host && host->quickWindow() == scene)
            return host;
    }
    return nullptr;
}

// Our interface for an item of a view that says what it is, null for other items. Qt asks for an
// item's interface already while the view is being built, before the item has its role or
// window, and keeps the one it made then: that one is replaced.
QAccessibleInterface *itemInterface(QQuickItem *item)
{
    // An item with no role, or with a role that takes rejects, keeps Qt's own interface, and null
    // is returned here.
    if (!QuickItemAccessible::takes(QuickItemAccessible::declaredRole(item)))
        return nullptr;
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(item);
    // A cached interface of another kind is removed by its unique id. The second query then goes
    // through the factory again, which by now can see the item's window and role.
    if (interface && !dynamic_cast<QuickItemAccessible *>(interface)) {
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
    // Client, Pane and NoRole mark structural items, which collectExposed looks through instead of
    // listing.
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
        // An invisible item hides its whole subtree: its children are never visited.
        if (!child->isVisible())
            continue;
        QAccessibleInterface *interface = itemInterface(child);
        // An item this file does not take can still be exposed through whatever interface Qt
        // itself gives it.
        if (!interface)
            interface = QAccessible::queryAccessibleInterface(child);
        // An exposed item ends the descent, so its own children are not listed. For example, a
        // plain item holding a Button and a non-empty Text yields the Button and the Text, but not
        // the item itself.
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
        // The attached object is found by comparing meta-object class names, and the first
        // matching child is returned.
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    }
    return nullptr;
}

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt asks the factory with each class name up an object's hierarchy, so this name matches a
    // QuickWidget when Qt reaches it.
    if (className == QLatin1String("QuickWidget"))
        return new QuickWidgetAccessible(static_cast<QuickWidget *>(object));
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        // An item not yet in a window, or in a window that no QuickWidget hosts, gets null and is
        // left to Qt. itemInterface replaces what Qt cached for it later.
        QuickWidget *host = item->window() ? hostOfScene(item->window()) : nullptr;
        if (host && QuickItemAccessible::takes(QuickItemAccessible::declaredRole(item)))
            return new QuickItemAccessible(item, host);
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
    // A function-local static makes the factory install happen once, however many widgets are
    // created.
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
    // The result of the second query is dropped: the query only puts the factory's
    // QuickSceneAccessible into Qt's cache.
    QAccessibleInterface *sceneInterface = QAccessible::queryAccessibleInterface(scene);
    if (sceneInterface && !dynamic_cast<QuickSceneAccessible *>(sceneInterface)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(sceneInterface));
        QAccessible::queryAccessibleInterface(scene);
    }

    // The list is rebuilt on every child query, so it follows visibility changes. As a result, an
    // index from indexOfChild matches child() only while the view stays unchanged between the two
    // calls.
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
    const QList<QAccessibleInterface *> found = items();
    // The first item in view order whose screen rect contains the point wins, so of two
    // overlapping items the earlier one is returned.
    for (QAccessibleInterface *item : found) {
        if (item->rect().contains(x, y))
            return item;
    }
    return nullptr;
}

QAccessibleInterface *QuickWidgetAccessible::focusChild() const
{
    QQuickItem *focused = quickWidget()->quickWindow()->activeFocusItem();
    // There is no focus child unless the host widget itself has keyboard focus, even when the
    // scene keeps an active focus item.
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
    // The QPointer becomes null when the widget is destroyed, so every forwarding method below
    // then returns its empty value.
    return m_widget ? QAccessible::queryAccessibleInterface(m_widget.data()) : nullptr;
}

bool QuickSceneAccessible::isValid() const
{
    return QAccessibleObject::isValid() && m_widget;
}

QAccessibleInterface *QuickSceneAccessible::parent() const
{
    // The scene reports the widget as its parent, but the widget lists view items, not the scene,
    // as its children.
    return widgetInterface();
}

int QuickSceneAccessible::childCount() const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->childCount() : 0;
}

QAccessibleInterface *QuickSceneAccessible::child(int index) const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->child(index) : nullptr;
}

int QuickSceneAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->indexOfChild(child) : -1;
}

QAccessibleInterface *QuickSceneAccessible::childAt(int x, int y) const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->childAt(x, y) : nullptr;
}

QAccessibleInterface *QuickSceneAccessible::focusChild() const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->focusChild() : nullptr;
}

QString QuickSceneAccessible::text(QAccessible::Text type) const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->text(type) : QString();
}

QAccessible::Role QuickSceneAccessible::role() const
{
    return QAccessible::Client;
}

QAccessible::State QuickSceneAccessible::state() const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->state() : QAccessible::State();
}

QRect QuickSceneAccessible::rect() const
{
    QAccessibleInterface *widget = widgetInterface();
    return widget ? widget->rect() : QRect();
}

QuickItemAccessible::QuickItemAccessible(QQuickItem *item, QuickWidget *widget)
    : QAccessibleObject(item)
    , m_widget(widget)
{
}

QAccessible::Role QuickItemAccessible::declaredRole(QObject *item)
{
    QObject *attached = accessibleAttached(item);
    // Accessible.role is read as an int. An item without an attached object gets NoRole, which
    // takes rejects.
    return attached ? QAccessible::Role(attached->property("role").toInt()) : QAccessible::NoRole;
}

bool QuickItemAccessible::takes(QAccessible::Role role)
{
    // Only these five roles get this interface. Button, ProgressBar and EditableText each also
    // unlock one extra interface in interface_cast.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::StaticText:
    case QAccessible::EditableText:
    case QAccessible::ProgressBar:
    case QAccessible::Animation:
        return true;
    default:
        return false;
    }
}

QQuickItem *QuickItemAccessible::item() const
{
    return static_cast<QQuickItem *>(object());
}

bool QuickItemAccessible::isValid() const
{
    return QAccessibleObject::isValid() && m_widget;
}

QAccessibleInterface *QuickItemAccessible::parent() const
{
    // The parent is always the widget, never the scene or an item in between, matching the flat
    // child list of QuickWidgetAccessible.
    return QAccessible::queryAccessibleInterface(m_widget.data());
}

QString QuickItemAccessible::text(QAccessible::Text type) const
{
    QObject *attached = accessibleAttached(object());
    switch (type) {
    case QAccessible::Name:
        return attached ? attached->property("name").toString() : QString();
    case QAccessible::Description:
        return attached ? attached->property("description").toString() : QString();
    case QAccessible::Value:
        // A progress bar's value is its "value" property followed by a percent sign; for example,
        // 42 reads "42%".
        if (role() == QAccessible::ProgressBar)
            return currentValue().toString() + u'%';
        // Only editable text has a Value, which is its "text" property; every other role gives an
        // empty string.
        return role() == QAccessible::EditableText ? content() : QString();
    default:
        return QString();
    }
}

QAccessible::Role QuickItemAccessible::role() const
{
    return declaredRole(object());
}

QAccessible::State QuickItemAccessible::state() const
{
    QObject *attached = accessibleAttached(object());
    auto flag = [attached](const char *name) {
        return attached && attached->property(name).toBool();
    };
    QAccessible::State state;
    if (!m_widget) {
        state.invalid = true;
        return state;
    }
    state.invisible = !item()->isVisible() || !m_widget->isVisible();
    state.focusable = flag("focusable") || item()->activeFocusOnTab();
    // Focused requires three things: active focus on the item inside the scene, keyboard focus on
    // the host widget, and that widget's window being active.
    state.focused = item()->hasActiveFocus() && m_widget->hasFocus() && m_widget->isActiveWindow();
    state.readOnly = flag("readOnly");
    state.multiLine = flag("multiLine");
    // A turning spinner tells that something is under way.
    state.busy = role() == QAccessible::Animation;
    return state;
}

QRect QuickItemAccessible::rect() const
{
    if (!m_widget)
        return {};
    // The item's box is mapped to the scene and its top-left is then mapped from widget to screen
    // coordinates. For example, an item at 10,20 in a widget whose top-left is at 300,200 on
    // screen gets 310,220, with the item's size.
    const QRectF scene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
    return QRect(m_widget->mapToGlobal(scene.topLeft().toPoint()), scene.size().toSize());
}

void *QuickItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Extra interfaces are handed out by role, so a static text never answers as an action, value
    // or text target.
    const QAccessible::Role role = this->role();
    if (type == QAccessible::ActionInterface && role == QAccessible::Button)
        return static_cast<QAccessibleActionInterface *>(this);
    if (type == QAccessible::ValueInterface && role == QAccessible::ProgressBar)
        return static_cast<QAccessibleValueInterface *>(this);
    if (type == QAccessible::TextInterface && role == QAccessible::EditableText)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleObject::interface_cast(type);
}

QStringList QuickItemAccessible::actionNames() const
{
    // Both actions are listed for every role, although interface_cast gives the action interface
    // only to buttons.
    return { pressAction(), setFocusAction() };
}

void QuickItemAccessible::doAction(const QString &actionName)
{
    if (actionName == setFocusAction()) {
        // Setting focus needs no attached object. Pressing needs one, and invokes pressAction on
        // it for the view to handle.
        item()->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    QObject *attached = accessibleAttached(object());
    if (actionName == pressAction() && attached)
        QMetaObject::invokeMethod(attached, "pressAction");
}

QVariant QuickItemAccessible::currentValue() const
{
    // The value is read from the item on each call; a missing property gives an invalid QVariant.
    return item()->property("value");
}

QVariant QuickItemAccessible::maximumValue() const
{
    return item()->property("maximumValue");
}

QVariant QuickItemAccessible::minimumValue() const
{
    return item()->property("minimumValue");
}

QVariant QuickItemAccessible::minimumStepSize() const
{
    return 1;
}

QString QuickItemAccessible::content() const
{
    return item()->property("text").toString();
}

void QuickItemAccessible::selection(int, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = 0;
}

QString QuickItemAccessible::text(int startOffset, int endOffset) const
{
    // Returns endOffset minus startOffset characters starting at startOffset; for example, "Hello"
    // with 1 and 4 gives "ell".
    return content().mid(startOffset, endOffset - startOffset);
}

int QuickItemAccessible::characterCount() const
{
    return content().size();
}

QString QuickItemAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = offset;
    *endOffset = offset;
    return QString();
}
