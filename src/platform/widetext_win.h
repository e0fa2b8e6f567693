#pragma once

#include <string>

namespace Platform {

// UTF-8 to the UTF-16 text the wide Win32 calls take.
std::wstring toWide(const std::string &text);

} // namespace Platform
