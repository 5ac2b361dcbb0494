// The break key during a command. Whoever runs the interpreter sets the flag from a SIGINT
// handler; dir and copy look at it between entries and chunks and stop cleanly, so a break ends at
// most the command and never leaves a half-made file behind.
#pragma once

#include <atomic>

namespace topscan::shell {

extern std::atomic<bool> interruptionRequested;

static_assert(std::atomic<bool>::is_always_lock_free);

// Stops the running command with the break message when the flag is set.
void stopIfInterrupted();

}  // namespace topscan::shell
