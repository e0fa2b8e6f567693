/*
 * Logs the locale the views will use, or the system's when none is given.
 */
#include "qmlviewfactoryplugin.h"

#include <QDebug>

void QmlViewFactoryPlugin::setLocaleInterface(LocaleInterface *locale)
{
    qInfo() << "QmlViewFactoryPlugin: views use the locale"
            << (locale ? locale->localeName() : QStringLiteral("of the system"));
}
