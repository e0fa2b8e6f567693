#pragma once

#include "plugininterfaces.h"

#include <QObject>

// Companion of the QML views; the loader hands it the locale plug-in when both are present.
class QmlViewFactoryPlugin : public QObject, public QmlViewFactoryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QmlViewFactoryInterface_iid)
    Q_INTERFACES(QmlViewFactoryInterface)

public:
    QString factoryName() const override { return QStringLiteral("QmlViewFactoryPlugin"); }
    // No view of this program asks for the locale yet, so it is only recorded in the log.
    void setLocaleInterface(LocaleInterface *locale) override;
};
