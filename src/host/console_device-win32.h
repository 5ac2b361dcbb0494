#pragma once

#include "host/host.h"

namespace topscan::host {

// The standard handles as Windows gives them. A console receives the code page 437 texts as the
// characters they stand for (WriteConsoleW), whatever code page the console is set to; a file or
// pipe receives the bytes unchanged. The printer is PRN, opened at its first use.
class Win32ConsoleDevice final : public ConsoleDevice {
public:
    Win32ConsoleDevice() = default;
    Win32ConsoleDevice(const Win32ConsoleDevice&) = delete;
    Win32ConsoleDevice& operator=(const Win32ConsoleDevice&) = delete;
    ~Win32ConsoleDevice() override;

    bool isTerminal(StandardHandle) override;
    int terminalColumns() override;
    int cursorColumnAtStart() override;
    bool write(StandardHandle, std::string_view bytes) override;

private:
    void* handleOf(StandardHandle);
    // Whether the standard handle is a console, asked once: the standard handles stay as the run
    // found them, and under Wine the console mode query is a round trip to the server, paid on
    // every confirmation of a copy.
    bool isConsole(StandardHandle);

    enum class Kind { unknown, console, other };
    Kind kinds_[3] = {Kind::unknown, Kind::unknown, Kind::unknown};  // input, output, error

    void* printer_ = nullptr;
    bool printerTried_ = false;
};

// Whether a handle is a console: a character device that answers the console mode query (the
// NUL device is a character device too, but no console).
bool isConsoleHandle(void* handle);

}  // namespace topscan::host
