// Whether a signal has asked this process to end: a break or an end request that the key hook
// recorded for the run, or an end request to the interpreter on its own. Set from signal handlers
// and never cleared, since nothing brings an ending process back. The system layers read it to
// stop waiting: output to a full pipe that nobody reads, or to a stopped terminal, would otherwise
// hold the process for ever, the ending's own last words included.
#pragma once

#include <atomic>

namespace topscan::host::ending_signal {

inline std::atomic<bool> recorded{false};

static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace topscan::host::ending_signal
