// The check made before every statement of the main program: it acts on the key requests that the
// key hook has recorded since the last check (printer echo, pause, break), in that order; a request
// to end the run from outside ends it as the break does.
#pragma once

#include "host/host.h"
#include "host/key_event_flags.h"
#include "report/console.h"
#include "report/failure_report.h"

namespace topscan {

class StatementCheck {
public:
    StatementCheck(host::KeyboardDevice& keyboard, Console& console, MessageWriter& messages)
        : keyboard_(keyboard), console_(console), messages_(messages)
    {
    }

    // Returns, or ends the run by the break end.
    void operator()();
    // Whether the next check has a request to act on (or holds a pause); nothing is taken.
    bool requestPending() const
    {
        return flags_.eventPending.load(std::memory_order_relaxed) != 0 ||
               flags_.paused.load(std::memory_order_relaxed) != 0;
    }

private:
    enum class Noted { nothing, breakKey, endRequest };
    // Collects the pending requests; says whether a break or an end request was noted.
    Noted actOnRequests();
    [[noreturn]] void breakEnd(Noted);

    host::KeyboardDevice& keyboard_;
    Console& console_;
    MessageWriter& messages_;
    host::KeyEventFlags flags_;
    bool hookInstalled_ = false;
};

}  // namespace topscan
