// Windows speaks UTF-16; the program speaks bytes of a DOS code page. Names, paths, the command
// line and the environment go through the OEM code page, as DOS handed them to programs; the
// program's own texts, which are code page 437 whatever the OEM code page is, are shown on a
// console through code page 437.
#pragma once

#include <string>
#include <string_view>

namespace topscan::host {

enum class CodePage : unsigned { oem = 1, dos437 = 437 };

std::wstring toWide(std::string_view bytes, CodePage = CodePage::oem);
std::string fromWide(std::wstring_view text, CodePage = CodePage::oem);

}  // namespace topscan::host
