// TopScan's texts are bytes of code page 437. A terminal whose locale uses UTF-8 shows them right
// only when they are translated on the way; files and pipes always get the bytes unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace topscan::base {

// Code page 437 bytes as UTF-8. Bytes below 128 stay as they are.
std::string codePage437ToUtf8(std::string_view bytes);

// Code page 437 bytes as Latin-1 (ISO-8859-1); a character Latin-1 has not becomes "?".
std::string codePage437ToLatin1(std::string_view bytes);

// Whether the locale that the environment selects (LC_ALL, then LC_CTYPE, then LANG) uses UTF-8.
bool localeUsesUtf8(const std::vector<std::string>& environment);

}  // namespace topscan::base
