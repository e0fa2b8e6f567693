#pragma once

#include "platform/platform.h"

struct GuiArguments;

struct ScreenScaling
{
    Platform::ScreenMeasures screen;
    bool highDpi = false;
};

// Sets the high-DPI attributes when the primary screen asks for them; call before the
// application object exists. Returns what it measured and decided, for the log started later.
ScreenScaling applyScreenScaling();

void logScreenScaling(const ScreenScaling &scaling);

void setApplicationNames(const GuiArguments &arguments);
