/*
 * Writes to the standard handles and the printer, and reads the width and cursor column from the
 * console's screen buffer. A write first gets its handle, opening the printer if need be, and then
 * goes out as wide characters to a console or as raw bytes to anything else. Which of the two
 * applies is remembered for each standard handle after the first question.
 */
#include "host/console_device-win32.h"

#include <windows.h>

#include "host/system_calls-win32.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

bool isConsoleHandle(void* handle)
{
    DWORD mode = 0;
    // The cheaper file type check comes first, so files and pipes never reach the console mode
    // query.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_CHAR
        && ::GetConsoleMode(handle, &mode);
}

namespace {
bool writeToConsole(HANDLE console, std::string_view bytes)
{
    std::wstring text = toWide(bytes, CodePage::dos437);
    std::wstring_view rest(text);
    while (!rest.empty()) {
        DWORD written = 0;
        // WriteConsoleW may take fewer characters than offered, so the loop advances by what was
        // written. When all are taken, 40000 characters go out as 16384, 16384 and 7232.
        const DWORD chunk = rest.size() > 16384 ? 16384 : static_cast<DWORD>(rest.size());
        // A success that wrote nothing counts as failure, since the loop would otherwise never
        // end.
        if (!::WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0)
            return false;
        rest.remove_prefix(written);
    }
    return true;
}
}  // namespace

Win32ConsoleDevice::~Win32ConsoleDevice()
{
    // Only the printer was opened here; the standard handles belong to the process and stay open.
    if (printer_ != nullptr)
        ::CloseHandle(printer_);
}

void* Win32ConsoleDevice::handleOf(StandardHandle handle)
{
    switch (handle) {
    case StandardHandle::input:
        return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardHandle::output:
        return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardHandle::error:
        return ::GetStdHandle(STD_ERROR_HANDLE);
    case StandardHandle::printer:
        break;
    }
    if (!printerTried_) {
        // Marked before opening, so a missing printer is tried once and each later write to it
        // fails at once on the null handle.
        printerTried_ = true;
        HANDLE printer = ::CreateFileW(L"PRN", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        printer_ = printer == INVALID_HANDLE_VALUE ? nullptr : printer;
    }
    return printer_;
}

bool Win32ConsoleDevice::isConsole(StandardHandle handle)
{
    // The printer has no slot in `kinds_`, so it must be turned away before the array is indexed.
    if (handle == StandardHandle::printer)
        return false;
    Kind& kind = kinds_[static_cast<int>(handle)];
    if (kind == Kind::unknown)
        kind = isConsoleHandle(handleOf(handle)) ? Kind::console : Kind::other;
    return kind == Kind::console;
}

bool Win32ConsoleDevice::isTerminal(StandardHandle handle)
{
    return isConsole(handle);
}

int Win32ConsoleDevice::terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &information))
        return 0;
    // Lines wrap at the width of the screen buffer, which may be wider than its window.
    return information.dwSize.X > 0 ? information.dwSize.X : 0;
}

int Win32ConsoleDevice::cursorColumnAtStart()
{
    // The console keeps the cursor itself: nothing is asked of anyone.
    CONSOLE_SCREEN_BUFFER_INFO information{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &information))
        return 0;
    // The console counts columns from 0, so the left edge gives 1 and 0 stays free for "unknown".
    return information.dwCursorPosition.X + 1;
}

bool Win32ConsoleDevice::write(StandardHandle handle, std::string_view bytes)
{
    void* target = handleOf(handle);
    // GetStdHandle gives null when the process has no such handle and INVALID_HANDLE_VALUE when
    // the call fails.
    if (target == nullptr || target == INVALID_HANDLE_VALUE)
        return false;
    if (isConsole(handle))
        return writeToConsole(target, bytes);
    return win32::writeAll(target, bytes).ok();
}

}  // namespace topscan::host
