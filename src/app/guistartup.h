#pragma once

#include <QFont>

struct GuiArguments;

// Sets the high-DPI attributes when the primary screen asks for them; call before the
// application object exists.
void applyScreenScaling();

void setApplicationNames(const GuiArguments &arguments);

// The application's default font; a host "setStyle" command may later change its family.
QFont applicationFont();
