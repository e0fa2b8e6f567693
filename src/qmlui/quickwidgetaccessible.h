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

// An item of a QuickWidget's view whose kind Qt 6.4 reads only in part: a progress bar, whose
// value Qt does not give, and a turning spinner, which Qt does not show as busy. Its role and name
// are those the view gives it (Accessible.role, Accessible.name); the value, its range and the
// step are the item's properties "value", "minimumValue", "maximumValue" and "stepSize".
class QuickIndicatorAccessible : public QAccessibleObject, public QAccessibleValueInterface
{
public:
    QuickIndicatorAccessible(QQuickItem *item, QuickWidget *widget);

    // The role the view gives the item, or NoRole.
    static QAccessible::Role declaredRole(QObject *item);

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

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    QQuickItem *item() const;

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

    QuickWidget *m_widget;
};
