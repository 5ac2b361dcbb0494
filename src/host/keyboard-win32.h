#pragma once

#include "host/host.h"
#include "host/key_event_flags.h"

namespace topscan::host {

// The console's key combinations: Ctrl+C and Ctrl+Break reach the program through its console
// control handler, which is its key hook and only sets flags; closing the console window, logging
// off and shutting down ask the run to end. The keys that end a pause and answer the key prompt
// are read from the console input.
class Win32Keyboard final : public KeyboardDevice {
public:
    Win32Keyboard();
    Win32Keyboard(const Win32Keyboard&) = delete;
    Win32Keyboard& operator=(const Win32Keyboard&) = delete;
    ~Win32Keyboard() override;

    void takeOver(KeyEventFlags&) override;
    void giveBack() override;
    bool waitForKeyWhilePaused() override;
    void discardTypeAhead() override;
    void readOneKey() override;
    // A console is always in the foreground of its own input.
    bool promptCanBeAnswered() override;

private:
    bool installed_ = false;
};

}  // namespace topscan::host
