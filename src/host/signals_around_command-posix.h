// The signal state while a command runs, set up on construction and put back exactly as found on
// destruction. Under the program's key hook a break or an end request during a command is
// recorded for the statement check after it, and the program never dies of it; without the hook
// (a command run on its own) a break stops at most the command and an end request is held back
// until the command is over.
#pragma once

#include <atomic>
#include <csignal>

namespace topscan::host {

// While a child process runs.
class SignalsAroundChild {
public:
    SignalsAroundChild();
    ~SignalsAroundChild();
    SignalsAroundChild(const SignalsAroundChild&) = delete;
    SignalsAroundChild& operator=(const SignalsAroundChild&) = delete;

    // The mask the child starts with: the one in force before the command.
    const sigset_t& maskForChild() const { return savedMask_; }
    // The signals to give their default action in the child: every one the program changes,
    // except those that were ignored when the program started (a background job, nohup) and
    // SIGQUIT, which the child inherits ignored.
    const sigset_t& defaultsForChild() const { return defaultsForChild_; }

private:
    bool underKeyHook_ = false;
    struct sigaction savedInterrupt_ {};
    struct sigaction savedQuit_ {};
    struct sigaction savedStop_ {};
    bool stopChanged_ = false;
    sigset_t savedMask_;
    sigset_t defaultsForChild_;
};

// While a command runs in this process (the bundled interpreter's): SIGINT sets the
// interpreter's flag, so the command stops where it can. Under the key hook that takes no system
// call, which matters with a command per file; without the hook the signal state is changed and
// put back.
class SignalsAroundCommandInProcess {
public:
    explicit SignalsAroundCommandInProcess(std::atomic<bool>& interruptionFlag);
    ~SignalsAroundCommandInProcess();
    SignalsAroundCommandInProcess(const SignalsAroundCommandInProcess&) = delete;
    SignalsAroundCommandInProcess& operator=(const SignalsAroundCommandInProcess&) = delete;

private:
    bool changed_ = false;
    struct sigaction savedInterrupt_ {};
    sigset_t savedMask_;
};

}  // namespace topscan::host
