#pragma once

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QPointer>

class QQuickItem;
class QQuickWindow;
class QuickWidget;

// What assistive technology sees of a QuickWidget. Qt 6.4 shows a QQuickWidget as an empty
// widget and its QML scene as a window of its own that is never shown; this gives the widget the
// view's accessible items as its children, the way a window holding the view shows them.
class QuickWidgetAccessible : public QAccessibleWidget
{
public:
    explicit QuickWidgetAccessible(QuickWidget *widget);

    // Makes Qt use these interfaces for every QuickWidget and its scene; once per process, before
    // Qt Quick installs its own, which would otherwise answer for the scene first.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

private:
    // The view's items that say what they are, however deep in the view.
    QList<QAccessibleInterface *> items() const;
    QuickWidget *quickWidget() const;
};

// An item of a QuickWidget's view that says what it is: a button, a text, the release notes, a
// progress bar or a spinner. Qt 6.4's own interface for such an item leads up to nothing from
// inside a QQuickWidget, gives no value for a progress bar and no busy state for a spinner; this
// one has the widget as its parent. Role, name, description and the read-only, multi-line and
// focusable states are those the view gives (Accessible.*); a button is pressed through
// Accessible.pressAction; a progress bar's value, range and step are the item's properties
// "value", "minimumValue" and "maximumValue"; a text's content is its property "text".
class QuickItemAccessible : public QAccessibleObject,
                            public QAccessibleActionInterface,
                            public QAccessibleValueInterface,
                            public QAccessibleTextInterface
{
public:
    QuickItemAccessible(QQuickItem *item, QuickWidget *widget);

    // The role the view gives the item, or NoRole.
    static QAccessible::Role declaredRole(QObject *item);
    // Whether the item takes this interface rather than Qt's.
    static bool takes(QAccessible::Role role);

    bool isValid() const override;
    QAccessibleInterface *parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

    void selection(int, int *startOffset, int *endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override;

private:
    QQuickItem *item() const;
    QString content() const;

    QPointer<QuickWidget> m_widget;
};

// The scene of a QuickWidget: the items at the top of the view name it as their parent. It
// stands in for the widget, so that going up from an item leads to the dialog around it.
class QuickSceneAccessible : public QAccessibleObject
{
public:
    QuickSceneAccessible(QQuickWindow *scene, QuickWidget *widget);

    bool isValid() const override;
    QAccessibleInterface *parent() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    QString text(QAccessible::Text type) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;

private:
    QAccessibleInterface *widgetInterface() const;

    QPointer<QuickWidget> m_widget;
};
