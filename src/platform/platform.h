#pragma once

// The few operating-system calls the updater needs, in plain C++ so the Windows side carries no Qt.
namespace Platform {

struct ScreenMeasures
{
    int logicalWidth = 0;  // the width the desktop reports to applications
    int physicalWidth = 0; // the width in device pixels
};

// Measures of the primary screen, taken before any application object exists.
ScreenMeasures primaryScreenMeasures();

// High-DPI attributes are wanted on an unscaled screen, or on a logically wide one.
bool wantsHighDpiScaling(const ScreenMeasures &screen);

using CrashCallback = void (*)();

// Calls callback when the process dies of an unhandled exception or fatal signal; the system's
// default handling goes on afterwards.
void installCrashFilter(CrashCallback callback);

// Ends the running process at once with exit code 0; nothing after the call runs.
[[noreturn]] void terminateOwnProcess();

} // namespace Platform
