#include "guistartup.h"

#include "platform/platform.h"
#include "processmode.h"

#include <QCoreApplication>

namespace {

const char organisationDomain[] = "example.com";

} // namespace

void applyScreenScaling()
{
    if (!Platform::wantsHighDpiScaling(Platform::primaryScreenMeasures()))
        return;
    // Both are always on in Qt 6; they are still set so the start-up reads as on every version.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QT_WARNING_POP
}

void setApplicationNames(const GuiArguments &arguments)
{
    QCoreApplication::setOrganizationName(arguments.organisation);
    QCoreApplication::setOrganizationDomain(QLatin1String(organisationDomain));
    QCoreApplication::setApplicationName(arguments.application);
}
