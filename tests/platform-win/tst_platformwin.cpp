// Checks the Windows platform layer on the system it runs on (wine in CI). Run without arguments;
// the other modes are the child processes the checks start.
#include "platform/pinnedfile.h"
#include "platform/platform.h"
#include "platform/widetext_win.h"

#include <windows.h>

#include <aclapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Platform::toWide;

// Exit code of the echo child, kept apart from 0 and from the other children's codes (3, 2) so the
// parent knows the echo ran to its end.
const int echoExitCode = 7;

// Converts in two calls: the first, with no buffer, returns the byte count, and the second fills a
// string of exactly that size. Empty text returns at once, before any conversion call.
std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr,
                        nullptr);
    return utf8;
}

// The arguments as the system's own parser splits the command line, the way receivers read them.
std::vector<std::string> commandLineArguments()
{
    int count = 0;
    // Entry 0 is the program itself, so a mode name is entry 1 and its arguments follow. The list
    // is one block freed below with LocalFree.
    wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(toUtf8(list[i]));
    LocalFree(list);
    return arguments;
}

// The running program's own path, so each check can start this same program in one of its child
// modes.
std::string ownPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return toUtf8(path);
}

// Binary append mode, so every call adds to the end with no newline translation. If the file
// cannot be opened nothing is written, and the parent then finds the text missing.
void appendToFile(const std::string &path, const std::string &text)
{
    FILE *file = _wfopen(toWide(path).c_str(), L"ab");
    if (!file)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// "<missing>" stands in for an absent file so a failing check's detail shows it. No expected text
// equals it.
std::string readFile(const std::string &path)
{
    FILE *file = _wfopen(toWide(path).c_str(), L"rb");
    if (!file)
        return "<missing>";
    std::string text;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, read);
    std::fclose(file);
    return text;
}

// Child modes ---------------------------------------------------------------------------------

std::string crashReportPath;
// Globals because the atexit handler and the crash filter take no arguments and must find the path
// here.
std::string markerPath;

// Given to the crash filter, so its one line in the report is the only sign the parent gets that
// the filter ran.
void writeCrashReport()
{
    appendToFile(crashReportPath, "filter reached\n");
}

int crashChild(const std::string &reportPath)
{
    // Set before the filter is installed, since the filter reads this global when the fault
    // happens.
    crashReportPath = reportPath;
    // No debugger or error box after the filter: the parent only wants the exit code.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    Platform::installCrashFilter(writeCrashReport);
    // Both the pointer and its target are volatile, so the compiler keeps the write through null
    // that must fault.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
    // Reached only if the write did not fault. The parent then sees 0 instead of the access
    // violation and the check fails.
    return 0;
}

void markAtExit()
{
    appendToFile(markerPath, "atexit\n");
}

int terminateChild(const std::string &path)
{
    markerPath = path;
    // Registered before ending the process, so any atexit handler run during termination would add
    // "atexit" to the marker.
    std::atexit(markAtExit);
    appendToFile(markerPath, "before\n");
    // Called through a plain pointer so the compiler keeps the code after it.
    void (*volatile terminate)() = Platform::terminateOwnProcess;
    terminate();
    // Written only if terminating returned. Together with the return of 3, this shows in both the
    // marker and the exit code.
    appendToFile(markerPath, "after\n");
    return 3;
}

int echoChild(const std::vector<std::string> &arguments)
{
    std::string text;
    // Entries 0 to 2 are the program, "echo" and the output path. Every later argument goes on its
    // own line, so an empty argument leaves an empty line.
    for (size_t i = 3; i < arguments.size(); ++i)
        text += arguments[i] + '\n';
    appendToFile(arguments[2], text);
    return echoExitCode;
}

int parentChild(const std::string &path)
{
    // Written with no newline, so the parent can compare the file with its own id as a decimal
    // string.
    appendToFile(path, std::to_string(Platform::parentProcessId()));
    return 0;
}

int holdChild(const std::string &eventName)
{
    // Opens by name only the right to wait. Exit code 2 means the parent's event did not exist.
    const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, toWide(eventName).c_str());
    if (!release)
        return 2;
    WaitForSingleObject(release, INFINITE);
    CloseHandle(release);
    return 0;
}

// Checks ---------------------------------------------------------------------------------------

int passed = 0;
// Both counters are raised only by check. failed alone decides the run's exit code.
int failed = 0;

// File contents shown on one line.
std::string printable(const std::string &text)
{
    std::string line;
    for (const char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    return line;
}

void check(bool ok, const std::string &name, const std::string &detail = {})
{
    // Every check counts once, pass or fail, and prints one line.
    ok ? ++passed : ++failed;
    std::printf("%s: %s%s%s\n", ok ? "PASS" : "FAIL", name.c_str(), detail.empty() ? "" : " -- ",
                detail.c_str());
}

std::string hex(long long value)
{
    char text[32];
    // Keeps only the low 32 bits, so a negative exit code shows as its 32-bit pattern: -1 prints
    // as 0xFFFFFFFF.
    std::snprintf(text, sizeof(text), "0x%llX",
                  static_cast<unsigned long long>(value) & 0xFFFFFFFF);
    return text;
}

std::string outcomeText(const Platform::ProcessOutcome &outcome)
{
    return "started " + std::to_string(outcome.started) + ", finished "
        + std::to_string(outcome.finished) + ", exit code " + hex(outcome.exitCode);
}

// A folder of its own under the system temporary folder; it remembers what it handed out so it
// can remove it again.
struct Workspace
{
    std::string folder;
    // Every path handed out, in order, including ones that were never created. Removal walks them
    // backwards.
    std::vector<std::string> paths;

    std::string path(const std::string &name)
    {
        // A name with a backslash, such as "copy with spaces\\child copy.exe", gives a path inside
        // an earlier folder.
        paths.push_back(folder + "\\" + name);
        return paths.back();
    }
};

Workspace makeWorkspace()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    Workspace workspace;
    // The temporary path already ends with a backslash. The process id keeps two runs apart, and
    // the spaces make every path here need quoting.
    workspace.folder = toUtf8(temp) + "platform win " + std::to_string(GetCurrentProcessId());
    CreateDirectoryW(toWide(workspace.folder).c_str(), nullptr);
    return workspace;
}

// Newest first, so a folder is empty by the time its turn comes.
void removeWorkspace(const Workspace &workspace)
{
    for (auto it = workspace.paths.rbegin(); it != workspace.paths.rend(); ++it) {
        // A path that cannot be deleted as a file is taken for a folder. Removing a path that was
        // never created just fails.
        if (!DeleteFileW(toWide(*it).c_str()))
            RemoveDirectoryW(toWide(*it).c_str());
    }
    // The workspace folder itself goes last, once everything in it is gone.
    RemoveDirectoryW(toWide(workspace.folder).c_str());
}

void checkScreenScaling()
{
    const int logical = GetSystemMetrics(SM_CXSCREEN);
    const HDC dc = GetDC(nullptr);
    // Without a screen context the physical width stays 0, which fails the first check below.
    const int physical = dc ? GetDeviceCaps(dc, DESKTOPHORZRES) : 0;
    if (dc)
        ReleaseDC(nullptr, dc);
    const std::string seen
        = "logical " + std::to_string(logical) + ", physical " + std::to_string(physical);

    const Platform::ScreenMeasures screen = Platform::primaryScreenMeasures();
    check(logical > 0 && physical > 0, "screen measures available", seen);
    // The layer must report the same logical and physical widths the system gives directly.
    check(screen.logicalWidth == logical && screen.physicalWidth == physical,
          "screen measures match the system's",
          "layer: logical " + std::to_string(screen.logicalWidth) + ", physical "
              + std::to_string(screen.physicalWidth) + "; system: " + seen);
    // Scaling is expected when the system does not scale (both widths equal) or the logical width
    // is at least 1500. For example, logical 1280 with physical 2560 expects no scaling, and 1920
    // with 1920 expects scaling.
    const bool expected = logical == physical || logical >= 1500;
    check(Platform::wantsHighDpiScaling(screen) == expected, "scaling decision from the screen",
          seen + (expected ? ": scale" : ": no scaling"));
}

void checkCrashFilter(Workspace &workspace)
{
    const std::string report = workspace.path("crash report.txt");
    // Flushed so the note appears before the child's fault output, which goes to the same console.
    std::printf("The child below crashes on purpose; wine reports its page fault.\n");
    std::fflush(stdout);
    const Platform::ProcessOutcome outcome
        = Platform::runProcess(ownPath(), { "crash", report }, false, -1);
    // The exit code is compared as an unsigned 32-bit value to match the exception code.
    check(outcome.finished && DWORD(outcome.exitCode) == EXCEPTION_ACCESS_VIOLATION,
          "crashing child ends with the access violation", outcomeText(outcome));
    const std::string text = readFile(report);
    // Exactly one line: the filter ran, and ran once.
    check(text == "filter reached\n", "crash filter wrote its report",
          "report: " + printable(text));
}

void checkTerminate(Workspace &workspace)
{
    const std::string marker = workspace.path("terminate marker.txt");
    const Platform::ProcessOutcome outcome
        = Platform::runProcess(ownPath(), { "terminate", marker }, false, -1);
    // The child ends with exit code 0, not the 3 terminateChild would return had the call come
    // back.
    check(outcome.finished && outcome.exitCode == 0, "ended own process exits with 0",
          outcomeText(outcome));
    const std::string text = readFile(marker);
    // Only "before": neither the code after the call nor the atexit handler ran.
    check(text == "before\n", "nothing runs after ending the own process",
          "marker: " + printable(text));
}

// Each row must come back as the one argument it was sent as.
void checkArguments(Workspace &workspace, const std::string &program, bool elevated,
                    const std::string &name)
{
    // Each row stresses one rule of how a command line is split. An argument changed by quoting on
    // the way comes back different from what was sent.
    const std::vector<std::pair<std::string, std::string>> rows = {
        { "plain", "plain" },
        { "empty", "" },
        { "spaces", "two words" },
        { "tab", "tab\there" },
        { "inner quote", "say \"hi\"" },
        { "backslashes before quote", "a\\\\\"b" },
        { "trailing backslash with space", "C:\\Program Files\\" },
        { "trailing backslash", "C:\\Temp\\" },
        { "lone backslashes", "\\\\server\\share" },
        { "non-ASCII", "\xE5\xAE\x89\xE8\xA3\x85 \xC3\xA9t\xC3\xA9" },
    };
    const std::string output = workspace.path(name + " arguments.txt");
    // The echo mode, its output file and then one argument per row, in row order.
    std::vector<std::string> arguments = { "echo", output };
    std::string expected;
    for (const auto &row : rows) {
        arguments.push_back(row.second);
        expected += row.second + '\n';
    }
    // program is the copy in a folder with spaces, so its own path needs quoting too.
    const Platform::ProcessOutcome outcome = Platform::runProcess(program, arguments, elevated, -1);
    check(outcome.started && outcome.finished && outcome.exitCode == echoExitCode && outcome.id > 0,
          name + ": started, waited for, exit code passed on", outcomeText(outcome));

    std::string received = readFile(output);
    // Lines are taken in row order. Once the file runs out, the remaining rows get empty strings,
    // and a missing file gives "<missing>" to the first row.
    for (const auto &row : rows) {
        const size_t end = received.find('\n');
        const std::string got = received.substr(0, end);
        received = end == std::string::npos ? std::string() : received.substr(end + 1);
        check(got == row.second, name + ": argument " + row.first, "received [" + got + "]");
    }
}

void checkStartFailure()
{
    // Both the plain and the elevated start must report neither started nor finished for a missing
    // program.
    for (const bool elevated : { false, true }) {
        const Platform::ProcessOutcome outcome
            = Platform::runProcess("C:\\no such folder\\none.exe", {}, elevated, -1);
        check(!outcome.started && !outcome.finished,
              std::string("missing program not started") + (elevated ? " (elevated)" : ""),
              outcomeText(outcome));
    }
}

void checkWaiting()
{
    const std::string eventName = "platformwin-release-" + std::to_string(GetCurrentProcessId());
    // Manual reset and not set, so the child blocks until SetEvent below and stays released after
    // it.
    const HANDLE release = CreateEventW(nullptr, TRUE, FALSE, toWide(eventName).c_str());
    // The child blocks on the event, so it cannot end before the parent sets it.
    const Platform::ProcessOutcome outcome
        = Platform::runProcess(ownPath(), { "hold", eventName }, false, 50);
    check(outcome.started && !outcome.finished && outcome.id > 0,
          "time-out returns while the process runs", outcomeText(outcome));
    // A zero wait only asks whether the process has ended.
    check(!Platform::waitForProcessEnd(outcome.id, 0), "running process id not ended");
    // What the updater compares with the host's path before it trusts its parent's id.
    const std::string running = Platform::processExecutable(outcome.id);
    // Compared without case, as Windows paths are.
    check(_wcsicmp(toWide(running).c_str(), toWide(ownPath()).c_str()) == 0,
          "running process names its program", running);
    check(Platform::processExecutable(0).empty(), "no process names no program");
    SetEvent(release);
    // -1 waits until the released child has ended.
    check(Platform::waitForProcessEnd(outcome.id, -1), "process id ends once released");
    // The same id asked again after its end still counts as ended.
    check(Platform::waitForProcessEnd(outcome.id, 0), "ended process id counts as ended");
    CloseHandle(release);
}

// Once held, the package can be neither written, deleted nor renamed, and what is read and what
// runs is that file.
void checkPinnedFile(Workspace &workspace, const std::string &program)
{
    std::string error;
    Platform::PinnedFile pinned = Platform::PinnedFile::open(program, &error);
    check(pinned.isOpen(), "package held open", error);
    if (!pinned.isOpen())
        return;
    const std::wstring wide = toWide(program);
    // Asks to share everything, so only the sharing of the held handle can refuse the write.
    const HANDLE writer = CreateFileW(wide.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    check(writer == INVALID_HANDLE_VALUE, "held package cannot be opened for writing",
          "error " + std::to_string(GetLastError()));
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    check(!DeleteFileW(wide.c_str()), "held package cannot be deleted");
    // Recorded in the workspace so a rename that did succeed is still removed at the end.
    const std::string moved = workspace.path("moved.exe");
    check(!MoveFileW(wide.c_str(), toWide(moved).c_str()), "held package cannot be renamed");

    std::string bytes;
    char buffer[65536];
    long long got = 0;
    // Reads until read returns 0 at the end. A negative result also stops the loop but fails the
    // check, which requires 0.
    while ((got = pinned.read(buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size_t(got));
    check(got == 0 && bytes == readFile(program), "held package reads whole",
          std::to_string(bytes.size()) + " bytes");
    // Every Windows executable starts with "MZ", so two bytes after rewind show the read restarted
    // at offset 0.
    check(pinned.rewind() && pinned.read(buffer, 2) == 2 && buffer[0] == 'M' && buffer[1] == 'Z',
          "held package reads again from its start");
    const char *mapped = nullptr;
    long long mappedSize = 0;
    const bool mapsWhole = pinned.map(&mapped, &mappedSize)
        && std::string(mapped, size_t(mappedSize)) == readFile(program);
    check(mapsWhole, "held package maps whole", std::to_string(mappedSize) + " bytes");
    // Sealing must succeed and leave the file held open, with no copy taking its place.
    const bool held = pinned.sealInMemory(&error) && pinned.isOpen();
    check(held, "held package needs no sealed copy", error);

    const std::string output = workspace.path("pinned run.txt");
    // Runs the held file itself in echo mode. The child writes "held" as its one line.
    const Platform::ProcessOutcome outcome = pinned.run({ "echo", output, "held" }, false, -1);
    check(outcome.started && outcome.finished && outcome.exitCode == echoExitCode,
          "held package runs", outcomeText(outcome));
    check(readFile(output) == "held\n", "held package got its arguments",
          printable(readFile(output)));

    std::string missingError;
    const Platform::PinnedFile missing
        = Platform::PinnedFile::open(workspace.folder + "\\none.exe", &missingError);
    // Opening a file that does not exist must fail and give a reason.
    check(!missing.isOpen() && !missingError.empty(), "missing package not held", missingError);
}

// A folder chain is refused where a part is no folder or cannot be examined; access rules are not
// read on Windows.
void checkFolderChain(Workspace &workspace, const std::string &file)
{
    // The workspace folder under the temporary folder is a chain of real folders, so no problem is
    // reported.
    const std::string ok = Platform::folderChainProblem(workspace.folder);
    check(ok.empty(), "plain folder chain accepted", ok);
    // file is the copied program, so the last part of the chain is no folder.
    const std::string notFolder = Platform::folderChainProblem(file);
    check(notFolder.find("not a folder") != std::string::npos, "a file is no folder", notFolder);
    const std::string missing = Platform::folderChainProblem(workspace.folder + "\\none");
    check(missing.find("cannot be examined") != std::string::npos, "missing folder refused",
          missing);

    // A link on the way (a relocated profile folder) is followed, and where it leads checked.
    const std::string real = workspace.path("real");
    CreateDirectoryW(toWide(real).c_str(), nullptr);
    const std::string link = workspace.path("link");
    const std::string linkToFile = workspace.path("link to a file");
    CreateSymbolicLinkW(toWide(link).c_str(), toWide(real).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
    // A directory-flagged link whose target is a file, so only following the link can show that
    // the target is no folder.
    CreateSymbolicLinkW(toWide(linkToFile).c_str(), toWide(file).c_str(),
                        SYMBOLIC_LINK_FLAG_DIRECTORY);
    // Wine 8 answers success without making the link.
    if (GetFileAttributesW(toWide(link).c_str()) == INVALID_FILE_ATTRIBUTES
        || GetFileAttributesW(toWide(linkToFile).c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::printf("SKIP: links cannot be made here, so none is followed\n");
        return;
    }
    const std::string followed = Platform::folderChainProblem(link);
    check(followed.empty(), "link to a folder followed", followed);
    const std::string toFile = Platform::folderChainProblem(linkToFile);
    // The message must name both the link and what its target is.
    check(toFile.find("link or junction to") != std::string::npos
              && toFile.find("not a folder") != std::string::npos,
          "link to a file refused", toFile);
}

// The launcher's copy goes into the temporary folder only while it is the user's own: one given
// to another owner (here the system's account) is not used.
void checkWorkingFolder(Workspace &workspace)
{
    std::string error;
    // The user's own workspace folder is returned unchanged, with no error.
    const std::string own = Platform::workingFolder(workspace.folder, {}, &error);
    check(own == workspace.folder && error.empty(), "own temporary folder used", error);

    const std::string foreign = workspace.path("foreign");
    CreateDirectoryW(toWide(foreign).c_str(), nullptr);
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID system = nullptr;
    // Builds the SID of the local system account, the S-1-5-18 expected in the error below.
    AllocateAndInitializeSid(&nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system);
    const DWORD given = SetNamedSecurityInfoW(toWide(foreign).data(), SE_FILE_OBJECT,
                                              OWNER_SECURITY_INFORMATION, system, nullptr,
                                              nullptr, nullptr);
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Reads the owner back, because setting it can report success without keeping it.
    GetNamedSecurityInfoW(toWide(foreign).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                          &owner, nullptr, nullptr, nullptr, &descriptor);
    // Counts only when setting succeeded and the stored owner is the system account.
    const bool kept = given == ERROR_SUCCESS && owner && EqualSid(owner, system);
    LocalFree(descriptor);
    FreeSid(system);
    // Wine keeps a folder's owner only where the file system takes extended attributes.
    if (!kept) {
        std::printf("SKIP: no folder can be given to another owner here (error %lu)\n", given);
        return;
    }
    error.clear();
    const std::string passed = Platform::workingFolder(foreign, {}, &error);
    // The folder is refused with an empty result, and the error names its owner's SID.
    check(passed.empty() && error.find("belongs to another user (S-1-5-18)") != std::string::npos,
          "another owner's temporary folder not used", error);
}

void checkParentProcessId(Workspace &workspace)
{
    const std::string output = workspace.path("parent.txt");
    // The child writes its parent's id, and the parent compares it with its own.
    Platform::runProcess(ownPath(), { "parent", output }, false, -1);
    check(readFile(output) == std::to_string(GetCurrentProcessId()), "parent process id",
          "child saw " + readFile(output) + ", parent is " + std::to_string(GetCurrentProcessId()));
}

// Libraries loaded by name come from the program's folder and the system's only.
void checkLibrarySearch()
{
    Platform::restrictLibrarySearch();
    // Starts non-empty, so a buffer the call never touched fails the check.
    wchar_t folder[MAX_PATH] = L"unset";
    const DWORD length = GetDllDirectoryW(MAX_PATH, folder);
    check(length == 0 && folder[0] == L'\0', "DLL search leaves out the current folder");
    // Loaded by name from the system folder, which must stay in the search.
    const HMODULE system = LoadLibraryW(L"version.dll");
    check(system != nullptr, "system libraries still load by name");
    if (system)
        FreeLibrary(system);
}

std::string copyToFolderWithSpaces(Workspace &workspace)
{
    const std::string folder = workspace.path("copy with spaces");
    CreateDirectoryW(toWide(folder).c_str(), nullptr);
    // Named after the folder, so the workspace removes the copy before the folder.
    const std::string copy = workspace.path("copy with spaces\\child copy.exe");
    CopyFileW(toWide(ownPath()).c_str(), toWide(copy).c_str(), FALSE);
    return copy;
}

int runChecks()
{
    // One workspace for every check. The copy made below serves the argument, pinned file and
    // folder chain checks, while crash, terminate, waiting and parent checks start this program
    // from its own path.
    Workspace workspace = makeWorkspace();
    checkScreenScaling();
    checkCrashFilter(workspace);
    checkTerminate(workspace);
    const std::string copy = copyToFolderWithSpaces(workspace);
    checkArguments(workspace, copy, false, "plain start");
    checkArguments(workspace, copy, true, "elevated start");
    checkStartFailure();
    checkWaiting();
    checkPinnedFile(workspace, copy);
    checkFolderChain(workspace, copy);
    checkWorkingFolder(workspace);
    checkParentProcessId(workspace);
    checkLibrarySearch();
    // Removed after every check, so files left open by a check could keep paths in place.
    removeWorkspace(workspace);
    std::printf("%d passed, %d failed\n", passed, failed);
    // The run's exit code is 1 if any check failed, and 0 otherwise.
    return failed == 0 ? 0 : 1;
}

} // namespace

int main()
{
    // Split the way child programs split their own command line, so the echo child reads arguments
    // as any receiver would.
    const std::vector<std::string> arguments = commandLineArguments();
    // Each mode needs its exact argument count. Anything else, including no arguments at all, runs
    // the checks.
    const std::string mode = arguments.size() > 1 ? arguments[1] : std::string();
    if (mode == "crash" && arguments.size() == 3)
        return crashChild(arguments[2]);
    if (mode == "terminate" && arguments.size() == 3)
        return terminateChild(arguments[2]);
    if (mode == "echo" && arguments.size() >= 3)
        return echoChild(arguments);
    if (mode == "parent" && arguments.size() == 3)
        return parentChild(arguments[2]);
    if (mode == "hold" && arguments.size() == 3)
        return holdChild(arguments[2]);
    return runChecks();
}
