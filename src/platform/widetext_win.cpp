/*
 * Converts text between UTF-8 and UTF-16 with the Win32 code-page calls. Each direction runs the
 * same call twice: first to measure the output length, then to fill a string of exactly that
 * length.
 */
#include "widetext_win.h"

#include <windows.h>

namespace Platform {

std::wstring toWide(const std::string &text)
{
    if (text.empty())
        return {};
    // The input length is passed explicitly, so no terminating null is counted or written; the
    // result holds only the converted characters.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string fromWide(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    // A failed measuring call reports 0, which returns an empty string instead of converting into
    // a zero-length buffer.
    if (size <= 0)
        return {};
    std::string narrow(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), narrow.data(), size, nullptr,
                        nullptr);
    return narrow;
}

} // namespace Platform
