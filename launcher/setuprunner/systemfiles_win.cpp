/*
 * Helpers for the Windows setup runner that check, create and open files and folders. They take
 * UTF-8 paths, turn them into UTF-16 for the wide Win32 calls, and turn any path the system
 * returns back into UTF-8.
 */
#include "systemfiles.h"

#include "platform/widetext_win.h"

#include <windows.h>

#include <shlobj.h>

namespace {

// Converts in two passes: the first call asks for the UTF-8 byte count, and the second fills a
// string of that size. If the count query fails, the result is an empty string.
std::string fromWide(const std::wstring &wide)
{
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr,
                        nullptr);
    return text;
}

} // namespace

bool SystemFiles::isFile(const std::string &path)
{
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(Platform::toWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemFiles::exists(const std::string &path)
{
    return !path.empty()
        && GetFileAttributesW(Platform::toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string SystemFiles::folderOf(const std::string &path)
{
    const std::wstring wide = Platform::toWide(path);
    // With a zero-size buffer, GetFullPathNameW returns the length it needs, counting the
    // terminator. The second call returns the characters written without it, so the resize drops
    // the terminator. If the second call returns 0 or a size that no longer fits, the result is
    // empty.
    std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD written = full.empty() ? 0 : GetFullPathNameW(wide.c_str(), DWORD(full.size()),
                                                                 full.data(), nullptr);
    full.resize(written < full.size() ? written : 0);
    // For "C:\setup\run.exe" the last separator is at 8, giving "C:\setup". For "C:\run.exe" it is
    // at 2 after a colon, so 3 characters are kept: "C:\".
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    // A drive's root keeps its separator.
    return fromWide(full.substr(0, separator == 2 && full[1] == L':' ? 3 : separator));
}

std::string SystemFiles::genericCacheFolder()
{
    wchar_t folder[MAX_PATH];
    // SHGetFolderPathW fills a MAX_PATH buffer. Any result other than S_OK leaves no cache folder,
    // shown as an empty string.
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    return fromWide(folder) + "\\cache";
}

bool SystemFiles::makeFolders(const std::string &folder)
{
    std::wstring wide = Platform::toWide(folder);
    for (wchar_t &c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    // Each folder from the top down; a drive or share that exists refuses creation harmlessly.
    for (size_t separator = wide.find(L'\\', 1);; separator = wide.find(L'\\', separator + 1)) {
        const std::wstring part = wide.substr(0, separator);
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS
            && separator == std::wstring::npos)
            return false;
        if (separator == std::wstring::npos)
            return true;
    }
}

std::FILE *SystemFiles::openForAppending(const std::string &path)
{
    // "N": the handle is not inherited by the package or the host.
    return _wfopen(Platform::toWide(path).c_str(), L"aN");
}

// Windows needs no executable flag, so this does nothing.
void SystemFiles::makeExecutable(const std::string &) { }
