/*
 * Reports the name of the process's default locale, as QLocale() gives it.
 */
#include "localeplugin.h"

#include <QLocale>

QString LocalePlugin::localeName() const
{
    return QLocale().name();
}
