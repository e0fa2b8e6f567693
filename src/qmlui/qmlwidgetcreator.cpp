/*
 * Builds every QML host widget the same way. It installs the accessibility factory, creates a
 * frameless QuickWidget with a transparent clear colour that stacks on top and sizes its root
 * object to the view, and registers the fixed context properties and the caller's objects. It then
 * installs the image provider, and only after that loads the QML source and sets the parent. The
 * two-argument overload passes an empty object table.
 */
#include "qmlui/qmlwidgetcreator.h"

#include "diagnostics/crashtracescope.h"
#include "style/globalstyle.h"
#include "qmlui/imagesmodule.h"
#include "qmlui/qmleventmanager.h"
#include "qmlui/quickwidget.h"
#include "qmlui/quickwidgetaccessible.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>

QuickWidget *QmlWidgetCreator::createQmlWidget(const QString &qmlUrl,
                                               const QHash<QString, QObject *> &contextObjects,
                                               QWidget *parent)
{
    CrashTraceScope scope(QStringLiteral("QmlWidgetCreator::createQmlWidget"));
    QuickWidgetAccessible::installFactory();
    auto *widget = new QuickWidget;
    widget->setWindowFlag(Qt::FramelessWindowHint);
    widget->setClearColor(Qt::transparent);
    widget->setAttribute(Qt::WA_AlwaysStackOnTop);
    widget->setResizeMode(QQuickWidget::SizeRootObjectToView);

    // Everything a view binds to must be in place before its source loads.
    QQmlContext *context = widget->rootContext();
    context->setContextProperty(QStringLiteral("quickWidget"), widget);
    context->setContextProperty(QStringLiteral("eventManager"),
                                QmlEventManager::getInstance(widget));
    // No source is set yet, so rootObject() is still null here and "quickRoot" is registered as
    // null.
    context->setContextProperty(QStringLiteral("quickRoot"),
                                static_cast<QObject *>(widget->rootObject()));
    context->setContextProperty(QStringLiteral("globalStyle"), GlobalStyle::getInstance());
    for (auto it = contextObjects.cbegin(); it != contextObjects.cend(); ++it) {
        // Null entries are skipped. A key equal to one of the four names above replaces that
        // property, because the caller's objects are set afterwards.
        if (it.value())
            context->setContextProperty(it.key(), it.value());
    }

    installImageProvider(context->engine());
    widget->setSource(QUrl(qmlUrl, QUrl::TolerantMode));
    widget->setParent(parent);
    return widget;
}

QuickWidget *QmlWidgetCreator::createQmlWidget(const QString &qmlUrl, QWidget *parent)
{
    CrashTraceScope scope(QStringLiteral("QmlWidgetCreator::createQmlWidget"));
    return createQmlWidget(qmlUrl, {}, parent);
}
