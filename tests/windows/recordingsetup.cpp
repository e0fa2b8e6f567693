// RecordingSetup: the package of the update test under wine. Run by the installer launcher, it
// appends to <folder>\record.txt that it ran, with which rights, and whether its own file could be
// changed while it runs, then "installs" version 2.0.0 by writing <folder>\version. With
// RECORDINGSETUP_EXIT_CODE set it fails instead: it installs nothing and ends with that code. Both
// come from the environment the test set for the whole process tree, since the launcher starts
// the package without arguments. Plain Win32 and linked statically: it is downloaded alone.
#include <windows.h>

#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Rights
{
    DWORD elevated = 0;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    bool admin = false;
};

Rights ownRights()
{
    Rights rights;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return rights;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size))
        rights.elevated = elevation.TokenIsElevated;
    GetTokenInformation(token, TokenElevationType, &rights.type, sizeof(rights.type), &size);
    CloseHandle(token);
    rights.admin = IsUserAnAdmin();
    return rights;
}

// 0 when the change went through (and was undone), else the system's error code.
DWORD openForWriting(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

DWORD rename(const std::wstring &path)
{
    const std::wstring moved = path + L".moved";
    if (!MoveFileW(path.c_str(), moved.c_str()))
        return GetLastError();
    MoveFileW(moved.c_str(), path.c_str());
    return 0;
}

} // namespace

int main()
{
    const char *folder = std::getenv("UPDATER_DEMO_INSTALL_DIR");
    if (!folder || !*folder) {
        std::fprintf(stderr, "RecordingSetup: UPDATER_DEMO_INSTALL_DIR is not set\n");
        return 1;
    }
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const Rights rights = ownRights();
    const DWORD writeError = openForWriting(self);
    const DWORD renameError = rename(self);

    const std::string record = std::string(folder) + "\\record.txt";
    FILE *out = std::fopen(record.c_str(), "a");
    if (!out)
        return 1;
    std::fprintf(
        out, "ran %ls elevated=%lu elevation-type=%d admin=%d write-error=%lu rename-error=%lu\n",
        self, rights.elevated, int(rights.type), rights.admin ? 1 : 0, writeError, renameError);
    std::fclose(out);
    const char *failure = std::getenv("RECORDINGSETUP_EXIT_CODE");
    if (failure && *failure)
        return std::atoi(failure);

    const std::string version = std::string(folder) + "\\version";
    FILE *file = std::fopen(version.c_str(), "w");
    if (!file)
        return 1;
    std::fputs("2.0.0\n", file);
    return std::fclose(file) == 0 ? 0 : 1;
}
