// The flags that the key hook sets when a key combination arrives and that the statement check
// collects. The hook runs outside the program's flow (a signal handler on POSIX, the console's
// control handler thread on Windows), so each flag is a lock-free atomic byte and nothing else is
// touched there.
#pragma once

#include <atomic>
#include <cstdint>

namespace topscan::host {

struct KeyEventFlags {
    std::atomic<std::uint8_t> eventPending{0};
    std::atomic<std::uint8_t> echoRequest{0};
    std::atomic<std::uint8_t> pauseRequest{0};
    std::atomic<std::uint8_t> breakRequest{0};
    // A request to end the run from outside (a termination or hang-up signal, a closing console
    // window): acted on like the break key, but a pause does not swallow it.
    std::atomic<std::uint8_t> endRequest{0};
    // Set by the statement check while the run is paused; the hook reads it, since a key that
    // would otherwise break the run ends the pause instead.
    std::atomic<std::uint8_t> paused{0};

    static_assert(std::atomic<std::uint8_t>::is_always_lock_free);
};

}  // namespace topscan::host
