#pragma once

#include <string>

namespace Platform {

// UTF-8 to the UTF-16 text the wide Win32 calls take.
std::wstring toWide(const std::string &text);

// The UTF-16 text of the wide Win32 calls as UTF-8.
std::string fromWide(const std::wstring &text);

} // namespace Platform
