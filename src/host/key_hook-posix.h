// What the program's key hook (the handler of the key signals) shares with the code that runs
// the bundled interpreter inside the program. Only lock-free atomics: a signal handler reads them.
#pragma once

#include <atomic>

namespace topscan::host::key_hook {

// Set while the key hook is the handler of the key signals.
inline std::atomic<bool> installed{false};

// While a bundled command runs: the interpreter's flag, which the break key sets instead of
// breaking the run, so the key stops at most the command, as it would stop a child.
inline std::atomic<std::atomic<bool>*> commandInterruption{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free);

}  // namespace topscan::host::key_hook
