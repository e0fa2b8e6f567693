#pragma once

#include <QHash>
#include <QString>

class QObject;
class QWidget;
class QuickWidget;

// The one factory of QML host widgets: frameless, transparent, with the standard context
// properties and the image provider in place before the view loads.
class QmlWidgetCreator
{
public:
    QmlWidgetCreator() = delete;

    static QuickWidget *createQmlWidget(const QString &qmlUrl,
                                        const QHash<QString, QObject *> &contextObjects,
                                        QWidget *parent);
    static QuickWidget *createQmlWidget(const QString &qmlUrl, QWidget *parent);
};
