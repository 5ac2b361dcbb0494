#include "host/keyboard-posix.h"

#include "host/key_hook-posix.h"
#include "host/system_calls-posix.h"

#include <algorithm>
#include <iterator>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace topscan::host {

namespace {

KeyEventFlags* hookFlags = nullptr;

void keyHook(int signalNumber)
{
    KeyEventFlags* flags = hookFlags;
    if (flags == nullptr)
        return;
    if (std::atomic<bool>* command = key_hook::commandInterruption.load()) {
        // The program does not see the break and echo keys while a command runs; an end request
        // waits for the next statement check after the command, as the pause key does.
        if (signalNumber == SIGINT)
            command->store(true);
        if (signalNumber == SIGINT || signalNumber == SIGQUIT)
            return;
    }
    switch (signalNumber) {
    case SIGINT:
        // The break key ends a pause rather than the run.
        if (flags->paused.load() != 0)
            flags->pauseRequest = 1;
        else
            flags->breakRequest = 1;
        break;
    case SIGTSTP:
        if (flags->paused.load() == 0)
            flags->pauseRequest = 1;
        break;
    case SIGQUIT:
        flags->echoRequest = 1;
        break;
    default:
        flags->endRequest = 1;
        break;
    }
    flags->eventPending = 1;
}

// Non-canonical input without echo; `signals` says whether Ctrl+C still raises SIGINT.
enum class KeySignals { raise, deliverAsKey };

bool setSingleKeyMode(int descriptor, const termios& found, KeySignals signals)
{
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    if (signals == KeySignals::deliverAsKey)
        raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return posix::tcsetattr(descriptor, TCSANOW, raw).ok();
}

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
           && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// Setting or flushing the terminal from a background job makes the terminal stop the whole job
// (SIGTTOU) until someone brings it to the foreground; and what is typed ahead then belongs to the
// job in the foreground.
bool ownsTheTerminal(int descriptor)
{
    return ::tcgetpgrp(descriptor) == ::getpgrp();
}

}  // namespace

void PosixKeyboard::takeOver(KeyEventFlags& flags)
{
    hookFlags = &flags;
    if (installed_)
        return;
    int descriptor = terminalDescriptor();
    termios settings{};
    if (descriptor >= 0 && ::tcgetattr(descriptor, &settings) == 0)
        foundTerminal_ = settings;
    struct sigaction hook{};
    hook.sa_handler = keyHook;
    hook.sa_flags = SA_RESTART;
    sigemptyset(&hook.sa_mask);
    for (std::size_t i = 0; i < std::size(keySignals); ++i)
        ::sigaction(keySignals[i], &hook, &found_[i]);
    installed_ = true;
    key_hook::installed = true;
}

void PosixKeyboard::giveBack()
{
    if (!installed_)
        return;
    key_hook::installed = false;
    for (std::size_t i = 0; i < std::size(keySignals); ++i)
        ::sigaction(keySignals[i], &found_[i], nullptr);
    // Only settings that were changed are put back: a run that never paused has nothing to undo,
    // and as a background job it must not touch the terminal at all.
    termios current{};
    if (foundTerminal_ && ::tcgetattr(terminal_, &current) == 0 && !sameSettings(current, *foundTerminal_)
        && ownsTheTerminal(terminal_))
        posix::tcsetattr(terminal_, TCSANOW, *foundTerminal_);
    installed_ = false;
}

int PosixKeyboard::terminalDescriptor()
{
    if (terminal_ == -2) {
        if (::isatty(STDIN_FILENO) == 1) {
            terminal_ = STDIN_FILENO;
        } else {
            const auto opened = posix::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
            terminal_ = opened.ok() ? opened.value : -1;
        }
        if (terminal_ >= 0 && terminal_ != STDIN_FILENO && ::isatty(terminal_) != 1) {
            posix::close(terminal_);
            terminal_ = -1;
        }
    }
    return terminal_;
}

bool PosixKeyboard::waitForKeyWhilePaused()
{
    // The key signals stay blocked from the test of the flags until ppoll waits, so a signal that
    // comes in between still wakes the wait.
    sigset_t keys, previous;
    sigemptyset(&keys);
    for (int signalNumber : keySignals)
        sigaddset(&keys, signalNumber);
    ::sigprocmask(SIG_BLOCK, &keys, &previous);
    if (hookFlags != nullptr && hookFlags->eventPending.load() != 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    int descriptor = terminalDescriptor();
    termios found{};
    bool keyMode = descriptor >= 0 && ::tcgetattr(descriptor, &found) == 0
                   && setSingleKeyMode(descriptor, found, KeySignals::raise);
    pollfd wanted{descriptor, POLLIN, 0};
    const auto ready = posix::ppoll(&wanted, descriptor >= 0 ? 1 : 0, &previous);
    bool keyTyped = false;
    if (ready.ok() && ready.value > 0 && (wanted.revents & POLLIN) != 0) {
        char key;
        const auto read = posix::read(descriptor, &key, 1);
        keyTyped = read.ok() && read.value == 1;
    }
    if (keyMode)
        posix::tcsetattr(descriptor, TCSANOW, found);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return keyTyped;
}

void PosixKeyboard::discardTypeAhead()
{
    if (::isatty(STDIN_FILENO) == 1 && ownsTheTerminal(STDIN_FILENO))
        posix::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixKeyboard::readOneKey()
{
    termios found{};
    if (::tcgetattr(STDIN_FILENO, &found) != 0)
        return;
    posix::tcflush(STDIN_FILENO, TCIFLUSH);
    // Ctrl+C answers the prompt like any other key.
    bool keyMode = setSingleKeyMode(STDIN_FILENO, found, KeySignals::deliverAsKey);
    char key;
    posix::read(STDIN_FILENO, &key, 1);
    if (keyMode)
        posix::tcsetattr(STDIN_FILENO, TCSANOW, found);
}

}  // namespace topscan::host
