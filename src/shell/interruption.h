// The break key during a command. Whoever runs the interpreter sets the flag from a SIGINT
// handler; dir and copy look at it between entries and chunks and stop cleanly, so a break ends at
// most the command and never leaves a half-made file behind.
#pragma once

#include <atomic>

namespace topscan::shell {

extern std::atomic<bool> interruptionRequested;
// Set with it when the process was asked to end (SIGTERM, SIGHUP in topscan-cmd): the running
// command stops as on a break, and no further command line is read.
extern std::atomic<bool> endRequested;

static_assert(std::atomic<bool>::is_always_lock_free);

// Stops the running command with the break message when the flag is set.
void stopIfInterrupted();

}  // namespace topscan::shell
