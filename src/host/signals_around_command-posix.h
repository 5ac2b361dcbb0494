// The signal state while a command runs, set up on construction and put back exactly as found on
// destruction. A break (SIGINT, and SIGQUIT for a child) must stop at most the command; a request
// to end (SIGTERM, SIGHUP) is held back until the command is over, so the program then ends in
// order instead of halfway through a command.
#pragma once

#include <atomic>
#include <csignal>

namespace topscan::host {

// While a child process runs: the terminal sends its break signals to the child as well, so the
// program ignores them.
class SignalsAroundChild {
public:
    SignalsAroundChild();
    ~SignalsAroundChild();
    SignalsAroundChild(const SignalsAroundChild&) = delete;
    SignalsAroundChild& operator=(const SignalsAroundChild&) = delete;

    // The mask the child starts with: the one in force before the command.
    const sigset_t& maskForChild() const { return savedMask_; }
    // The signals to give their default action in the child: those that were not ignored before
    // the command (a background job keeps ignoring them).
    const sigset_t& defaultsForChild() const { return defaultsForChild_; }

private:
    struct sigaction savedInterrupt_ {};
    struct sigaction savedQuit_ {};
    sigset_t savedMask_;
    sigset_t defaultsForChild_;
};

// While the bundled interpreter runs in this process: SIGINT only sets the interpreter's flag.
// Under the program's key hook that takes no system call, which matters with a command per file;
// without the hook the signal state is changed and put back.
class SignalsAroundBundledInterpreter {
public:
    explicit SignalsAroundBundledInterpreter(std::atomic<bool>& interruptionFlag);
    ~SignalsAroundBundledInterpreter();
    SignalsAroundBundledInterpreter(const SignalsAroundBundledInterpreter&) = delete;
    SignalsAroundBundledInterpreter& operator=(const SignalsAroundBundledInterpreter&) = delete;

private:
    bool changed_ = false;
    struct sigaction savedInterrupt_ {};
    sigset_t savedMask_;
};

}  // namespace topscan::host
