#include "platform.h"
#include "widetext_win.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace Platform {

namespace {

CrashCallback crashCallback = nullptr;

LONG WINAPI crashFilter(EXCEPTION_POINTERS *)
{
    if (crashCallback)
        crashCallback();
    return EXCEPTION_CONTINUE_SEARCH;
}

// Quotes one argument so that the receiver's command-line parser gives it back unchanged:
// backslashes only escape when they precede a quote, so those runs are doubled.
std::wstring quoteArgument(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring joinArguments(const std::vector<std::string> &arguments)
{
    std::wstring line;
    for (const std::string &argument : arguments) {
        if (!line.empty())
            line += L' ';
        line += quoteArgument(toWide(argument));
    }
    return line;
}

HANDLE startPlain(const std::wstring &program, const std::wstring &arguments)
{
    // The program name is quoted without escapes: a path cannot hold a quote.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // The program is given by path, so no search of the current or other folders takes place.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

HANDLE startElevated(const std::wstring &program, const std::wstring &arguments)
{
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    // Callers report a failure themselves, so the shell shows no error box of its own.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = arguments.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute))
        return nullptr;
    return execute.hProcess;
}

DWORD toWaitTime(int timeoutMs)
{
    return timeoutMs < 0 ? INFINITE : DWORD(timeoutMs);
}

void endWithSystemCommand(DWORD id)
{
    wchar_t systemFolder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(systemFolder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::wstring taskkill = std::wstring(systemFolder) + L"\\taskkill.exe";
    const HANDLE process = startPlain(taskkill, L"/pid " + std::to_wstring(id) + L" /f");
    if (!process)
        return;
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
}

} // namespace

ScreenMeasures primaryScreenMeasures()
{
    ScreenMeasures screen;
    screen.logicalWidth = GetSystemMetrics(SM_CXSCREEN);
    const HDC dc = GetDC(nullptr);
    if (!dc)
        return screen;
    screen.physicalWidth = GetDeviceCaps(dc, DESKTOPHORZRES);
    ReleaseDC(nullptr, dc);
    return screen;
}

void installCrashFilter(CrashCallback callback)
{
    crashCallback = callback;
    SetUnhandledExceptionFilter(crashFilter);
}

void terminateOwnProcess()
{
    const DWORD id = GetCurrentProcessId();
    const HANDLE self = OpenProcess(PROCESS_ALL_ACCESS, FALSE, id);
    if (self) {
        TerminateProcess(self, 0);
        CloseHandle(self);
    }
    endWithSystemCommand(id);
    // Still alive only if both ways failed; the host is gone, so end anyway rather than run on.
    ExitProcess(0);
}

ProcessOutcome runProcess(const std::string &program, const std::vector<std::string> &arguments,
                          bool elevated, int timeoutMs)
{
    ProcessOutcome outcome;
    const std::wstring wideProgram = toWide(program);
    const std::wstring line = joinArguments(arguments);
    const HANDLE process
        = elevated ? startElevated(wideProgram, line) : startPlain(wideProgram, line);
    if (!process)
        return outcome;
    outcome.started = true;
    outcome.id = GetProcessId(process);
    if (timeoutMs != 0 && WaitForSingleObject(process, toWaitTime(timeoutMs)) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process, &exitCode);
        outcome.finished = true;
        outcome.exitCode = int(exitCode);
    }
    CloseHandle(process);
    return outcome;
}

bool waitForProcessEnd(long long id, int timeoutMs)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, toWaitTime(timeoutMs)) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

} // namespace Platform
