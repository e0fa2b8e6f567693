#include "systemfiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "platform/widetext_win.h"

#include <windows.h>

#include <shlobj.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const std::string &utf8)
{
#ifdef _WIN32
    return fs::path(Platform::toWide(utf8));
#else
    return fs::path(utf8);
#endif
}

std::string textOf(const fs::path &path)
{
#ifdef _WIN32
    const std::wstring wide = path.wstring();
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
#else
    return path.string();
#endif
}

} // namespace

bool SystemFiles::isFile(const std::string &path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(pathOf(path), error);
}

std::string SystemFiles::folderOf(const std::string &path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(pathOf(path), error);
    return textOf((error ? pathOf(path) : absolute).parent_path());
}

std::string SystemFiles::genericCacheFolder()
{
#ifdef _WIN32
    wchar_t *folder = nullptr;
    std::string cache;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder) == S_OK)
        cache = textOf(fs::path(folder) / L"cache");
    CoTaskMemFree(folder);
    return cache;
#else
    const char *cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return cache;
    const char *home = std::getenv("HOME");
    return home && home[0] ? std::string(home) + "/.cache" : std::string();
#endif
}

bool SystemFiles::makeFolders(const std::string &folder)
{
    std::error_code error;
    fs::create_directories(pathOf(folder), error);
    return fs::is_directory(pathOf(folder), error);
}

std::FILE *SystemFiles::openForAppending(const std::string &path)
{
#ifdef _WIN32
    return _wfopen(Platform::toWide(path).c_str(), L"aN");
#else
    return std::fopen(path.c_str(), "ae");
#endif
}

void SystemFiles::makeExecutable(const std::string &path)
{
#ifndef _WIN32
    std::error_code error;
    fs::permissions(pathOf(path), fs::perms::owner_exec, fs::perm_options::add, error);
#else
    (void)path;
#endif
}
