/*
 * Decides from the primary screen's measured widths whether high-DPI attributes are wanted.
 */
#include "platform.h"

namespace Platform {

bool wantsHighDpiScaling(const ScreenMeasures &screen)
{
    // Equal widths mean the desktop applies no scaling; for example, 1280 logical of 2560 physical
    // gives false.
    return screen.logicalWidth == screen.physicalWidth || screen.logicalWidth >= 1500;
}

} // namespace Platform
