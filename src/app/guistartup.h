#pragma once

struct GuiArguments;

// Sets the high-DPI attributes when the primary screen asks for them; call before the
// application object exists.
void applyScreenScaling();

void setApplicationNames(const GuiArguments &arguments);
