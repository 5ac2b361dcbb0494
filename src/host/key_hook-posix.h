// What the program's key hook (the handler of the key signals) shares with the code that runs
// commands and waits for keys. Only lock-free atomics: a signal handler reads and writes them.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/key_event_flags.h"

namespace topscan::host::key_hook {

// Set while the key hook is the handler of the key signals.
inline std::atomic<bool> installed{false};

// Where the hook records its requests; set by the first take-over and kept, so that a signal
// that arrives while a command runs is recorded for the statement check after it.
inline std::atomic<KeyEventFlags*> flags{nullptr};

// What runs at the moment: the main program, a command of the bundled interpreter in this
// process, or a child process.
enum class Running : std::uint8_t { program, bundledCommand, childProgram };
inline std::atomic<Running> running{Running::program};

// While a bundled command runs: the interpreter's flag, which a break sets so that the command
// stops where it can.
inline std::atomic<std::atomic<bool>*> commandInterruption{nullptr};

// Counts the signals that end a wait for a key (SIGINT, SIGTERM, SIGHUP), so that a wait can
// tell them from the others.
inline std::atomic<std::uint32_t> endingSignals{0};

// The terminal the pause reads its key from, -1 when there is none; the hook asks it whether a
// key could end a pause.
inline std::atomic<int> terminal{-1};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<std::atomic<bool>*>::is_always_lock_free
              && std::atomic<KeyEventFlags*>::is_always_lock_free && std::atomic<Running>::is_always_lock_free
              && std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

}  // namespace topscan::host::key_hook
