#include "systemfiles.h"

#include "platform/widetext_win.h"

#include <windows.h>

#include <shlobj.h>

namespace {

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

std::string SystemFiles::folderOf(const std::string &path)
{
    const std::wstring wide = Platform::toWide(path);
    std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD written = full.empty() ? 0 : GetFullPathNameW(wide.c_str(), DWORD(full.size()),
                                                                 full.data(), nullptr);
    full.resize(written < full.size() ? written : 0);
    const size_t separator = full.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    // A drive's root keeps its separator.
    return fromWide(full.substr(0, separator == 2 && full[1] == L':' ? 3 : separator));
}

std::string SystemFiles::genericCacheFolder()
{
    wchar_t folder[MAX_PATH];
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

void SystemFiles::makeExecutable(const std::string &) { }

bool SystemFiles::writeReplacing(const std::string &path, const std::string &content,
                                 std::string *error)
{
    const std::wstring target = Platform::toWide(path);
    // A new name beside it: CREATE_NEW never opens what is there already.
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-"
            + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        *error = "error " + std::to_string(GetLastError());
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr)
        && written == content.size();
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        *error = "error " + std::to_string(GetLastError());
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
