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

// UTF-8 and UTF-7 have no best fit and no default character: WideCharToMultiByte refuses those
// flags for them and for a few other code pages.
bool takesDefaultCharacter(UINT page)
{
    return page != CP_UTF8 && page != CP_UTF7 && page != 42 && page < 50000;
}

struct Conversion {
    std::string bytes;
    bool exact = true;
};

Conversion convert(std::wstring_view text, CodePage codePage)
{
    Conversion result;
    if (text.empty())
        return result;
    const auto page = static_cast<UINT>(codePage);
    const int size = sizeFor(text.size());
    const bool withDefault = takesDefaultCharacter(page);
    // Without best fit, a character that has no byte of its own becomes the default character and
    // is reported; in UTF-8 only a lone surrogate has none, and is refused.
    const DWORD flags = withDefault ? WC_NO_BEST_FIT_CHARS : (page == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0);
    BOOL usedDefault = FALSE;
    BOOL* reportDefault = withDefault ? &usedDefault : nullptr;
    int needed = ::WideCharToMultiByte(page, flags, text.data(), size, nullptr, 0, nullptr, reportDefault);
    if (needed <= 0 && page == CP_UTF8) {
        result.exact = false;
        needed = ::WideCharToMultiByte(page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
        if (needed <= 0)
            return result;
        result.bytes.assign(static_cast<std::size_t>(needed), '\0');
        ::WideCharToMultiByte(page, 0, text.data(), size, result.bytes.data(), needed, nullptr, nullptr);
        return result;
    }
    if (needed <= 0) {
        result.exact = false;
        return result;
    }
    result.bytes.assign(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(page, flags, text.data(), size, result.bytes.data(), needed, withDefault ? "?" : nullptr,
                          reportDefault);
    result.exact = usedDefault == FALSE;
    return result;
}
}  // namespace

bool hasConsole()
{
    // Without a console the call fails and answers 0.
    return ::GetConsoleOutputCP() != 0;
}

CodePage namesCodePage()
{
    // cmd converts what it writes to a file with the console's output code page, which is 0, the
    // ANSI code page, when it has no console.
    const UINT output = ::GetConsoleOutputCP();
    return static_cast<CodePage>(output != 0 ? output : ::GetACP());
}

std::wstring toWide(std::string_view bytes, CodePage codePage)
{
    if (bytes.empty())
        return {};
    const auto page = static_cast<UINT>(codePage);
    const int size = sizeFor(bytes.size());
    // A code page gives at most one UTF-16 unit per byte.
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    const int converted = ::MultiByteToWideChar(page, 0, bytes.data(), size, text.data(), size);
    text.resize(converted > 0 ? static_cast<std::size_t>(converted) : 0);
    return text;
}

std::string fromWide(std::wstring_view text, CodePage codePage)
{
    return convert(text, codePage).bytes;
}

std::optional<std::string> exactlyFromWide(std::wstring_view text, CodePage codePage)
{
    Conversion conversion = convert(text, codePage);
    if (!conversion.exact)
        return std::nullopt;
    return std::move(conversion.bytes);
}

}  // namespace topscan::host
