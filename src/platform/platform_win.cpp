#include "platform.h"
#include "widetext_win.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>
#include <tlhelp32.h>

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

HANDLE startPlain(const std::wstring &program, const std::wstring &arguments,
                  const std::wstring &folder = {})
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
                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    return info.hProcess;
}

HANDLE startElevated(const std::wstring &program, const std::wstring &arguments,
                     const std::wstring &folder)
{
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    // Callers report a failure themselves, so the shell shows no error box of its own.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = arguments.c_str();
    execute.lpDirectory = folder.empty() ? nullptr : folder.c_str();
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

// Windows keeps a parent's id after it ends, and may give it to a new process: only a process
// started before this one can be the parent.
bool startedBeforeThisProcess(DWORD id)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return false;
    FILETIME created, ownCreated, unused;
    const bool known = GetProcessTimes(process, &created, &unused, &unused, &unused)
        && GetProcessTimes(GetCurrentProcess(), &ownCreated, &unused, &unused, &unused);
    CloseHandle(process);
    return known && CompareFileTime(&created, &ownCreated) <= 0;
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
                          bool elevated, int timeoutMs, const std::string &workingFolder)
{
    ProcessOutcome outcome;
    const std::wstring wideProgram = toWide(program);
    const std::wstring line = joinArguments(arguments);
    const std::wstring folder = toWide(workingFolder);
    const HANDLE process = elevated ? startElevated(wideProgram, line, folder)
                                    : startPlain(wideProgram, line, folder);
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

namespace {

// The token's part given by kind (TokenUser, TokenOwner), in buffer; null when it cannot be read.
void *tokenPart(HANDLE token, TOKEN_INFORMATION_CLASS kind, std::vector<char> *buffer)
{
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    buffer->resize(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer->data(), size, &size))
        return nullptr;
    return buffer->data();
}

// Why folder is not this user's own: its owner must be the user of this process, or the owner the
// process gives what it makes (the Administrators group when it runs elevated). Empty when it is.
std::string ownerProblem(const std::string &folder)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read
        = GetNamedSecurityInfoW(toWide(folder).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                &owner, nullptr, nullptr, nullptr, &descriptor);
    if (read != ERROR_SUCCESS)
        return "its owner cannot be read: error " + std::to_string(read);
    HANDLE token = nullptr;
    bool ours = false;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        std::vector<char> userBuffer, ownerBuffer;
        const auto *user = static_cast<TOKEN_USER *>(tokenPart(token, TokenUser, &userBuffer));
        const auto *given = static_cast<TOKEN_OWNER *>(tokenPart(token, TokenOwner, &ownerBuffer));
        ours = (user && EqualSid(owner, user->User.Sid)) || (given && EqualSid(owner, given->Owner));
        CloseHandle(token);
    }
    std::string problem;
    if (!ours) {
        LPWSTR text = nullptr;
        problem = "it belongs to another user";
        if (ConvertSidToStringSidW(owner, &text)) {
            problem += " (" + fromWide(text) + ")";
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return problem;
}

} // namespace

std::string workingFolder(const std::string &temp, const std::string &, std::string *error)
{
    if (temp.empty()) {
        *error = "there is no temporary folder";
        return {};
    }
    const std::string problem = ownerProblem(temp);
    if (!problem.empty()) {
        *error = "the temporary folder \"" + temp + "\" is not used: " + problem;
        return {};
    }
    return temp;
}

namespace {

// Links followed in one check at most, so that a loop of links ends.
constexpr int maxLinks = 16;

// The path the system reaches through the link or junction at link, with every link on the way
// resolved; empty when it cannot be opened.
std::string linkTargetPath(const std::string &link)
{
    const HANDLE handle = CreateFileW(toWide(link).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring path(32768, L'\0');
    const DWORD size = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(handle);
    if (size == 0 || size >= path.size())
        return {};
    path.resize(size);
    // The answer carries the long-path prefix: \\?\C:\... or \\?\UNC\server\share\...
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\" + path.substr(7);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path = path.substr(4);
    return fromWide(path);
}

std::string chainProblem(const std::string &folder, int linksLeft)
{
    std::string current = folder;
    while (!current.empty()) {
        const DWORD attributes = GetFileAttributesW(toWide(current).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return "\"" + current + "\" cannot be examined: error "
                + std::to_string(GetLastError());
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return "\"" + current + "\": it is not a folder";
        // A link or junction is followed: where it leads is checked as well.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (linksLeft == 0)
                return "\"" + current + "\": it is a link or junction after "
                    + std::to_string(maxLinks) + " others (a loop?)";
            const std::string target = linkTargetPath(current);
            if (target.empty())
                return "\"" + current + "\": it is a link or junction that cannot be followed: "
                       "error " + std::to_string(GetLastError());
            const std::string problem = chainProblem(target, linksLeft - 1);
            if (!problem.empty())
                return "\"" + current + "\": it is a link or junction to \"" + target
                    + "\", where " + problem;
        }
        const size_t separator = current.find_last_of("\\/");
        // A drive's root is the last folder examined.
        if (separator == std::string::npos || separator + 1 == current.size())
            break;
        current = current.substr(0, separator == 2 && current[1] == ':' ? 3 : separator);
    }
    return {};
}

} // namespace

std::string folderChainProblem(const std::string &folder, bool)
{
    return chainProblem(folder, maxLinks);
}

void restrictLibrarySearch()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                             | LOAD_LIBRARY_SEARCH_USER_DIRS);
    SetDllDirectoryW(L"");
}

long long parentProcessId()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD self = GetCurrentProcessId();
    long long parent = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == self) {
            parent = entry.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(snapshot);
    return startedBeforeThisProcess(parent) ? parent : 0;
}

std::string processExecutable(long long id)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    if (!process)
        return {};
    std::wstring path(32768, L'\0');
    DWORD size = DWORD(path.size());
    const BOOL read = QueryFullProcessImageNameW(process, 0, path.data(), &size);
    CloseHandle(process);
    if (!read || size == 0)
        return {};
    path.resize(size);
    return fromWide(path);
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

std::string executionProblem(const std::string &)
{
    return {};
}

std::string commandLineProblem(const std::vector<std::string> &commandLine)
{
    // Each argument quoted, its quotes and backslashes escaped at worst, and a separator.
    size_t total = 0;
    for (const std::string &argument : commandLine) {
        total += toWide(argument).size() + 3;
        for (char c : argument)
            total += c == '"' || c == '\\';
    }
    const size_t limit = 32767;
    if (total > limit)
        return "the command line takes up to " + std::to_string(total)
            + " characters, more than the system's " + std::to_string(limit);
    return {};
}

bool killProcess(long long id)
{
    const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, DWORD(id));
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = TerminateProcess(process, 1) || GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(process);
    return ended;
}

} // namespace Platform
