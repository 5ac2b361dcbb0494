#include "host/child_wait-posix.h"

#include <csignal>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace topscan::host {

namespace {

// Stopping ourselves only helps when a job-control shell will see it and can continue us: we
// must be the terminal's foreground job and not lead the session (a session leader that stops
// has nobody to wake it).
bool jobControlMakesSense()
{
    const auto terminal = posix::open("/dev/tty", posix::OpenMode::readTerminal);
    if (!terminal)
        return false;
    bool foreground = ::tcgetpgrp(terminal.value()) == ::getpgrp();
    posix::close(terminal.value());
    return foreground && ::getsid(0) != ::getpid();
}

// The child stopped (Ctrl+Z). When the same keystroke stopped us too, the shell has already
// continued us both and there is nothing to do. Otherwise we would sit waiting for a stopped
// child while the user's shell waits for us, so we stop as well and wake the child when we are
// continued. The look that tells whether the child was continued also reaps a child that was
// continued and has ended meanwhile: then `status` holds that end, which is the command's, and
// the answer is true.
bool followStoppedChild(int child, const ChildStateLook& look, int& status)
{
    const auto changed = look(child, status, WNOHANG | WCONTINUED);
    if (changed && changed.value() == child)
        return true;
    if (!changed || !jobControlMakesSense())
        return false;
    ::raise(SIGSTOP);
    ::kill(static_cast<pid_t>(child), SIGCONT);
    return false;
}

}  // namespace

CommandStatus waitForChild(int child, const ChildStateLook& look)
{
    int status = 0;
    bool seen = false;
    while (true) {
        if (!seen && !look(child, status, WUNTRACED)) {
            posix::waitForProcessEnd(child);
            return CommandStatus::failed;
        }
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? CommandStatus::succeeded : CommandStatus::failed;
        if (WIFSIGNALED(status))
            return CommandStatus::failed;
        seen = WIFSTOPPED(status) && followStoppedChild(child, look, status);
    }
}

}  // namespace topscan::host
