#include "host/wide_text-win32.h"

#include <climits>
#include <windows.h>

namespace topscan::host {

namespace {
// The sizes the conversion calls take are ints; no text of this program comes near that.
int sizeFor(std::size_t size)
{
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}
}  // namespace

std::wstring toWide(std::string_view bytes, CodePage codePage)
{
    if (bytes.empty())
        return {};
    const auto page = static_cast<UINT>(codePage);
    const int size = sizeFor(bytes.size());
    // A single-byte code page gives one UTF-16 unit per byte.
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    const int converted = ::MultiByteToWideChar(page, 0, bytes.data(), size, text.data(), size);
    text.resize(converted > 0 ? static_cast<std::size_t>(converted) : 0);
    return text;
}

std::string fromWide(std::wstring_view text, CodePage codePage)
{
    if (text.empty())
        return {};
    const auto page = static_cast<UINT>(codePage);
    const int size = sizeFor(text.size());
    const int needed = ::WideCharToMultiByte(page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(page, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

}  // namespace topscan::host
