#pragma once

#include <csignal>
#include <optional>
#include <termios.h>

#include "host/host.h"
#include "host/key_event_flags.h"
#include "host/terminal_key-posix.h"

namespace topscan::host {

// The key combinations of a PC keyboard arrive here as signals: SIGINT is the break key, SIGTSTP
// the pause key, SIGQUIT the printer-echo key, and SIGTERM and SIGHUP ask the run to end. The
// handler only sets flags; the statement check acts on them. It stays in place while a command
// runs, so that a break or an end request then is recorded for the statement check after the
// command and never ends the program halfway. A signal that was ignored when the program started
// is left ignored.
class PosixKeyboard final : public KeyboardDevice {
public:
    // `encoding`: how the terminal sends the keys beyond ASCII, as its locale says.
    explicit PosixKeyboard(KeyEncoding encoding = KeyEncoding::singleBytes) : encoding_(encoding) {}
    PosixKeyboard(const PosixKeyboard&) = delete;
    PosixKeyboard& operator=(const PosixKeyboard&) = delete;
    ~PosixKeyboard() override { giveBack(); }

    void takeOver(KeyEventFlags&) override;
    void giveBack() override;
    bool waitForKeyWhilePaused() override;
    void discardTypeAhead() override;
    void readOneKey() override;
    bool promptCanBeAnswered() override;

private:
    static constexpr int keySignals[] = {SIGINT, SIGTSTP, SIGQUIT, SIGTERM, SIGHUP};

    int terminalDescriptor();

    KeyEncoding encoding_;
    bool installed_ = false;
    struct sigaction found_[std::size(keySignals)]{};
    bool hooked_[std::size(keySignals)]{};
    std::optional<termios> foundTerminal_;
    int terminal_ = -2;  // -2: not looked for yet, -1: none
};

}  // namespace topscan::host
