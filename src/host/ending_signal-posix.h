// Whether a signal has asked this process to end: a break or an end request that the key hook
// recorded for the run, or an end request to the interpreter on its own. Set from signal handlers
// and never cleared, since nothing brings an ending process back. The system layers read it to
// stop waiting: output to a full pipe that nobody reads, or to a stopped terminal, would otherwise
// hold the process for ever, the ending's own last words included.
#pragma once

#include <atomic>
#include <cstdint>

namespace topscan::host::ending_signal {

inline std::atomic<bool> recorded{false};
// The ending signals so far: a second one ends the bounded wait for a slow reader at once.
inline std::atomic<std::uint32_t> count{0};
// Set once a reader has taken nothing for the whole bounded wait: from then on, output that
// would have to wait for room is dropped at once.
inline std::atomic<bool> outputAbandoned{false};

// Called from the signal handlers, for every signal that asks the process to end.
inline void note()
{
    recorded.store(true);
    count.fetch_add(1);
}

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::uint32_t>::is_always_lock_free);

}  // namespace topscan::host::ending_signal
