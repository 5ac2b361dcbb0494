// The system calls that take the terminal's and the signal mask's own types, which cannot be
// named without the platform's headers: kept apart from system_calls-posix.h so that only the
// host's keyboard includes them. They are made through the same one retry as every other call.
#pragma once

#include "host/call_result.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>

namespace topscan::host::posix {

Outcome tcsetattr(int descriptor, int when, const termios& settings);
Outcome tcflush(int descriptor, int queue);
// Not made again: a wait that a signal ends is the point of waiting this way.
Result<int> ppoll(pollfd* descriptors, nfds_t count, const sigset_t* maskWhileWaiting);

}  // namespace topscan::host::posix
