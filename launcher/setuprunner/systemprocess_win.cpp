/*
 * Windows process helpers for the setup runner. Arguments come from the wide command line.
 * isExecutableRunning compares full image paths from a Toolhelp snapshot without regard to case.
 * runAndWait passes the work to the platform layer and then marks exception codes as crashes.
 * startWatched uses CreateProcessW directly, so the child inherits the launcher's standard
 * handles.
 */
#include "systemprocess.h"

#include "systemfiles.h"

#include "platform/widetext_win.h"

#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

namespace {

// The length is explicit, so no terminator is converted, and a size of zero or less gives an empty
// string.
std::string fromWide(const wchar_t *text, int size)
{
    if (size <= 0)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(bytes > 0 ? bytes : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

// The absolute path with the system's separators, as process images are named.
std::wstring fullPath(const std::string &path)
{
    const std::wstring wide = Platform::toWide(path);
    // The first call returns the buffer size including the terminator. The second returns the
    // characters written without it, so the resize trims the terminator. A failing second call
    // leaves the string empty.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    full.resize(written < size ? written : 0);
    return full;
}

} // namespace

// argc and argv are ignored: the wide command line keeps characters that the ANSI argv may have
// lost. Entry 0, the program, is skipped. If parsing fails, the loop does not run and the list is
// empty.
std::vector<std::string> SystemProcess::arguments(int, char *[])
{
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; wide && i < count; ++i)
        result.push_back(fromWide(wide[i], int(wcslen(wide[i]))));
    LocalFree(wide);
    return result;
}

bool SystemProcess::isExecutableRunning(const std::string &path)
{
    // A path that cannot be made absolute cannot name a running image.
    const std::wstring wanted = fullPath(path);
    if (wanted.empty())
        return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    const DWORD ownPid = GetCurrentProcessId();
    bool found = false;
    PROCESSENTRY32W entry;
    // Toolhelp needs dwSize set before the first Process32FirstW call.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == ownPid)
            continue;
        const std::wstring image = Platform::toWide(Platform::processExecutable(entry.th32ProcessID));
        // The match ignores case (TRUE), as Windows paths do. Processes whose image path cannot be
        // read give an empty string and never match.
        found = !image.empty()
            && CompareStringOrdinal(image.c_str(), int(image.size()), wanted.c_str(),
                                    int(wanted.size()), TRUE)
                == CSTR_EQUAL;
    }
    CloseHandle(snapshot);
    return found;
}

Platform::ProcessOutcome SystemProcess::runAndWait(const std::string &program,
                                                   const std::string &folder, bool elevated,
                                                   std::string *error)
{
    // Cleared first, so a failed start that sets no error code reports "error 0" instead of an
    // older code.
    SetLastError(0);
    Platform::ProcessOutcome outcome = Platform::runProcess(program, {}, elevated, -1, folder);
    if (!outcome.started)
        *error = "error " + std::to_string(GetLastError());
    // An unhandled exception ends a process with its status code (0xC0000005 and the like).
    outcome.crashed
        = outcome.finished && (unsigned(outcome.exitCode) & 0xF0000000u) == 0xC0000000u;
    return outcome;
}

SystemProcess::WatchedStart SystemProcess::startWatched(const std::string &program, int watchMs)
{
    WatchedStart result;
    std::wstring file = Platform::toWide(program);
    // CreateProcessW gets the path with backslashes only, matching how image names appear.
    for (wchar_t &c : file) {
        if (c == L'/')
            c = L'\\';
    }
    const std::wstring folder = Platform::toWide(SystemFiles::folderOf(program));
    // The program name is quoted without escapes: a path cannot hold a quote.
    std::wstring commandLine = L"\"" + file + L"\"";
    // The host writes where the launcher writes (the console or files it was given), as it did
    // when it was first started; a launcher without a console gives it no console window.
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // With STARTF_USESTDHANDLES and bInheritHandles TRUE, the child writes to the same console or
    // files as the launcher.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // CREATE_NEW_PROCESS_GROUP puts the child in its own group, so a Ctrl+C sent to the launcher's
    // group does not reach it.
    const DWORD flags = CREATE_NEW_PROCESS_GROUP | (GetConsoleWindow() ? 0 : CREATE_NO_WINDOW);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        folder.c_str(), &startup, &process))
        return result;
    // Only the process handle is needed for the wait.
    CloseHandle(process.hThread);
    result.started = true;
    // watchMs 0 checks once without waiting, and -1 becomes INFINITE. On a timeout the handle is
    // closed but the process keeps running.
    if (WaitForSingleObject(process.hProcess, DWORD(watchMs)) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.ended = true;
        result.exitCode = int(code);
        result.crashed = (code & 0xF0000000u) == 0xC0000000u;
    }
    CloseHandle(process.hProcess);
    return result;
}
