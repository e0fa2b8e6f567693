#include "platform.h"

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace Platform {

namespace {

CrashCallback crashCallback = nullptr;

constexpr int fatalSignals[] = { SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL };

void onFatalSignal(int signalNumber)
{
    if (crashCallback)
        crashCallback();
    // The handler was reset to the default action on entry, and the signal stays blocked until we
    // return, so the process dies of this same signal right after the report.
    raise(signalNumber);
}

// Runs the report on its own stack, so that a stack overflow can still be reported.
void useAlternateSignalStack()
{
    static char stack[128 * 1024];
    stack_t alternate = {};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    sigaltstack(&alternate, nullptr);
}

// Qt's own logical scaling, the nearest thing here to the desktop scaling that makes Windows
// report a logical width below the physical one.
double scaleFactor()
{
    const char *text = std::getenv("QT_SCALE_FACTOR");
    const double factor = text ? std::atof(text) : 0.0;
    return factor > 0.0 ? factor : 1.0;
}

// The X display's width in pixels, or 0 without one. libX11 is opened at run time so that the
// updater neither links against it nor needs a display.
int displayWidth()
{
    void *library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return 0;
    using OpenDisplay = void *(*)(const char *);
    using DefaultScreen = int (*)(void *);
    using DisplayWidth = int (*)(void *, int);
    using CloseDisplay = int (*)(void *);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    auto screen = reinterpret_cast<DefaultScreen>(dlsym(library, "XDefaultScreen"));
    auto width = reinterpret_cast<DisplayWidth>(dlsym(library, "XDisplayWidth"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
    int result = 0;
    void *display = (open && screen && width && close) ? open(nullptr) : nullptr;
    if (display) {
        result = width(display, screen(display));
        close(display);
    }
    dlclose(library);
    return result;
}

} // namespace

ScreenMeasures primaryScreenMeasures()
{
    ScreenMeasures measures;
    measures.physicalWidth = displayWidth();
    measures.logicalWidth = int(measures.physicalWidth / scaleFactor());
    return measures;
}

void installCrashFilter(CrashCallback callback)
{
    crashCallback = callback;
    useAlternateSignalStack();

    struct sigaction action = {};
    action.sa_handler = onFatalSignal;
    // A fault inside the report itself then ends the process instead of re-entering it.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : fatalSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (const int signalNumber : fatalSignals)
        sigaction(signalNumber, &action, nullptr);
}

void terminateOwnProcess()
{
    _exit(0);
}

namespace {

// A group that holds this user alone: the user's own group of the same name, without members.
bool isOwnGroup(gid_t group)
{
    const struct passwd *user = getpwuid(geteuid());
    const struct group *entry = getgrgid(group);
    if (!user || !entry || group != user->pw_gid || std::strcmp(user->pw_name, entry->gr_name) != 0)
        return false;
    for (char **member = entry->gr_mem; *member; ++member) {
        if (std::strcmp(*member, user->pw_name) != 0)
            return false;
    }
    return true;
}

// Why another user could add, rename or remove entries of the folder with these attributes;
// empty when only this user and root can. sticky: a sticky folder counts as safe for what it
// holds of ours, as /tmp does.
std::string folderProblem(const struct stat &info, bool sticky)
{
    if (S_ISLNK(info.st_mode))
        return "it is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (info.st_uid != geteuid() && info.st_uid != 0)
        return "it belongs to user " + std::to_string(info.st_uid);
    if (sticky && (info.st_mode & S_ISVTX))
        return {};
    if (info.st_mode & S_IWOTH)
        return "others may write to it";
    if ((info.st_mode & S_IWGRP) && !isOwnGroup(info.st_gid))
        return "its group " + std::to_string(info.st_gid) + " may write to it";
    return {};
}

std::string parentOf(const std::string &folder)
{
    const size_t slash = folder.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Why folder must not hold what we run; empty when it is a folder of ours nobody else can change.
std::string privateFolderProblem(const std::string &folder)
{
    struct stat info = {};
    if (lstat(folder.c_str(), &info) != 0)
        return std::string("it cannot be examined: ") + std::strerror(errno);
    if (!S_ISLNK(info.st_mode) && S_ISDIR(info.st_mode) && info.st_uid != geteuid())
        return "it belongs to user " + std::to_string(info.st_uid);
    return folderProblem(info, false);
}

// Makes folder with mode 0700 when it is missing, with any missing folder above it; the folders
// found on the way are checked by the caller.
bool makePrivateFolders(const std::string &folder)
{
    if (folder == "/" || access(folder.c_str(), F_OK) == 0)
        return true;
    return makePrivateFolders(parentOf(folder))
        && (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

// The private folder name inside base, when base and the folders above it are safe and the folder
// is or becomes a folder of ours alone; otherwise empty and why says why.
std::string privateFolderIn(const std::string &base, const std::string &name, std::string *why)
{
    if (base.empty() || base.front() != '/') {
        *why = "there is no such folder";
        return {};
    }
    if (!makePrivateFolders(base)) {
        *why = "\"" + base + "\" cannot be made: " + std::strerror(errno);
        return {};
    }
    *why = folderChainProblem(base, true);
    if (!why->empty())
        return {};
    const std::string folder = (base == "/" ? "" : base) + "/" + name;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "\"" + folder + "\" cannot be made: " + std::strerror(errno);
        return {};
    }
    const std::string problem = privateFolderProblem(folder);
    if (!problem.empty())
        *why = "\"" + folder + "\": " + problem;
    return problem.empty() ? folder : std::string();
}

} // namespace

namespace {

// Links followed in one check at most, so that a loop of links ends.
constexpr int maxLinks = 16;

std::string chainProblem(const std::string &folder, bool stickyItself, int linksLeft);

// The absolute path a link's text names, given the folder holding the link; empty when the text
// steps up with "..", which only the system's own resolution could place.
std::string linkTargetPath(const std::string &text, const std::string &linkFolder)
{
    std::string path = text.front() == '/' ? "" : (linkFolder == "/" ? "" : linkFolder);
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('/', start), text.size());
        const std::string name = text.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return {};
        path += "/" + name;
    }
    return path.empty() ? "/" : path;
}

// Why a link in the chain (link, with its attributes info) could lead somewhere another user can
// change: a link of another user's, or a target whose own chain is not safe. The folder holding
// the link is checked by the caller, as every folder above.
std::string linkProblem(const std::string &link, const struct stat &info, bool sticky,
                        int linksLeft)
{
    if (info.st_uid != geteuid() && info.st_uid != 0)
        return "it is a symbolic link of user " + std::to_string(info.st_uid);
    if (linksLeft == 0)
        return "it is a symbolic link after " + std::to_string(maxLinks) + " others (a loop?)";
    std::string text(4096, '\0');
    const ssize_t size = readlink(link.c_str(), text.data(), text.size());
    if (size <= 0 || size_t(size) >= text.size())
        return std::string("it is a symbolic link that cannot be read: ") + std::strerror(errno);
    text.resize(size_t(size));
    const std::string target = linkTargetPath(text, parentOf(link));
    if (target.empty())
        return "it is a symbolic link to \"" + text + "\", which steps up with \"..\"";
    const std::string problem = chainProblem(target, sticky, linksLeft - 1);
    if (problem.empty())
        return {};
    return "it is a symbolic link to \"" + text + "\", where " + problem;
}

std::string chainProblem(const std::string &folder, bool stickyItself, int linksLeft)
{
    if (folder.empty() || folder.front() != '/')
        return "\"" + folder + "\" is not an absolute path";
    for (std::string current = folder;; current = parentOf(current)) {
        struct stat info = {};
        if (lstat(current.c_str(), &info) != 0)
            return "\"" + current + "\" cannot be examined: " + std::strerror(errno);
        const bool sticky = current != folder || stickyItself;
        const std::string problem = S_ISLNK(info.st_mode)
            ? linkProblem(current, info, sticky, linksLeft)
            : folderProblem(info, sticky);
        if (!problem.empty())
            return "\"" + current + "\": " + problem;
        if (current == "/")
            return {};
    }
}

} // namespace

std::string folderChainProblem(const std::string &folder, bool stickyItself)
{
    return chainProblem(folder, stickyItself, maxLinks);
}

std::string workingFolder(const std::string &temp, const std::string &fallback, std::string *error)
{
    const std::string name = "Updater-" + std::to_string(geteuid());
    std::string passedOver;
    const std::string usual = privateFolderIn(temp, name, &passedOver);
    if (!usual.empty())
        return usual;
    std::string why;
    const std::string folder = privateFolderIn(fallback, name, &why);
    if (folder.empty()) {
        *error = "the temporary folder \"" + temp + "\" is not used (" + passedOver
            + ") and the folder \"" + fallback + "\" is not used either (" + why + ")";
        return {};
    }
    *error = "the temporary folder \"" + temp + "\" is not used (" + passedOver + "); using \""
        + folder + "\"";
    return folder;
}

// The dynamic loader's search is fixed at build time (no search path leaves the program's own
// folder), so there is nothing to change while running.
void restrictLibrarySearch() { }

long long parentProcessId()
{
    const pid_t parent = getppid();
    return parent > 1 ? parent : 0;
}

std::string processExecutable(long long id)
{
    if (id <= 0)
        return {};
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%lld/exe", id);
    std::string target(4096, '\0');
    const ssize_t size = readlink(link, target.data(), target.size());
    if (size <= 0 || size_t(size) >= target.size())
        return {};
    target.resize(size_t(size));
    return target;
}

namespace {

// A process that has ended but was not reaped by its parent yet still answers signals.
bool isZombie(long long id)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", id);
    FILE *stat = std::fopen(path, "r");
    if (!stat)
        return false;
    char line[512];
    const size_t size = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // The name in parentheses may hold anything; the state follows its last closing parenthesis.
    size_t close = 0;
    for (size_t i = 0; i < size; ++i) {
        if (line[i] == ')')
            close = i;
    }
    return close > 0 && close + 2 < size && line[close + 2] == 'Z';
}

bool hasEnded(long long id)
{
    if (kill(pid_t(id), 0) != 0)
        return errno == ESRCH;
    return isZombie(id);
}

} // namespace

bool waitForProcessEnd(long long id, int timeoutMs)
{
    if (id <= 0)
        return false;
    for (int waited = 0; !hasEnded(id); waited += 50) {
        if (timeoutMs >= 0 && waited >= timeoutMs)
            return false;
        usleep(50 * 1000);
    }
    return true;
}

std::string executionProblem(const std::string &folder)
{
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0)
        return "its file system cannot be examined (" + std::string(std::strerror(errno)) + ")";
    if (fs.f_flag & ST_NOEXEC)
        return "its file system is mounted noexec";
    return {};
}

std::string commandLineProblem(const std::vector<std::string> &commandLine)
{
    // Linux's MAX_ARG_STRLEN: 32 pages for one argument, its terminating zero included.
    const size_t argumentLimit = 32 * 4096;
    size_t total = 0;
    for (size_t i = 0; i < commandLine.size(); ++i) {
        const size_t size = commandLine[i].size() + 1;
        if (size > argumentLimit)
            return "argument " + std::to_string(i) + " has " + std::to_string(size - 1)
                + " bytes, more than the " + std::to_string(argumentLimit - 1) + " one may have";
        total += size + sizeof(char *);
    }
    for (char **entry = environ; entry && *entry; ++entry)
        total += std::strlen(*entry) + 1 + sizeof(char *);
    const long limit = sysconf(_SC_ARG_MAX);
    if (limit > 0 && total > size_t(limit))
        return "the arguments and the environment take " + std::to_string(total)
            + " bytes, more than the system's " + std::to_string(limit);
    return {};
}

bool killProcess(long long id)
{
    if (id <= 0)
        return false;
    return kill(pid_t(id), SIGKILL) == 0 || errno == ESRCH;
}

} // namespace Platform
