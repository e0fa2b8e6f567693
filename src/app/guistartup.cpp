/*
 * Start-up steps of the GUI process around the application object: screen scaling decided before
 * it exists, then logging that decision and naming the application once it does.
 */
#include "guistartup.h"

#include "platform/platform.h"
#include "processmode.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

const char organisationDomain[] = "example.com";

} // namespace

ScreenScaling applyScreenScaling()
{
    ScreenScaling scaling;
    scaling.screen = Platform::primaryScreenMeasures();
    scaling.highDpi = Platform::wantsHighDpiScaling(scaling.screen);
    // A screen that does not need scaling leaves both attributes at Qt's defaults.
    if (!scaling.highDpi)
        return scaling;
    // Both are always on in Qt 6; they are still set so the start-up reads as on every version.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QT_WARNING_POP
    return scaling;
}

void logScreenScaling(const ScreenScaling &scaling)
{
    qInfo().noquote() << QStringLiteral("screen scaling: logical width %1, physical width %2: %3")
                             .arg(scaling.screen.logicalWidth)
                             .arg(scaling.screen.physicalWidth)
                             .arg(scaling.highDpi ? QStringLiteral("high-DPI attributes set")
                                                  : QStringLiteral("high-DPI attributes not set"));
}

void setApplicationNames(const GuiArguments &arguments)
{
    QCoreApplication::setOrganizationName(arguments.organisation);
    // The organisation and application names come from the command line; the domain is fixed.
    QCoreApplication::setOrganizationDomain(QLatin1String(organisationDomain));
    QCoreApplication::setApplicationName(arguments.application);
}
