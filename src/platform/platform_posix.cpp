#include "platform.h"

#include <unistd.h>

namespace Platform {

ScreenMeasures primaryScreenMeasures()
{
    return {};
}

void installCrashFilter(CrashCallback)
{
}

void terminateOwnProcess()
{
    _exit(0);
}

} // namespace Platform
