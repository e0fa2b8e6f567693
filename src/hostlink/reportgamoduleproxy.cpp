/*
 * Has only a parentless constructor; every field keeps its default.
 */
#include "reportgamoduleproxy.h"

ReportGAModuleProxy::ReportGAModuleProxy()
    : QObject(nullptr)
{
}
