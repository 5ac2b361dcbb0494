#include "host/keyboard-posix.h"

#include "host/ending_signal-posix.h"
#include "host/key_hook-posix.h"
#include "host/signal_action-posix.h"
#include "host/start_signals-posix.h"
#include "host/system_calls-posix.h"
#include "host/terminal_calls-posix.h"
#include "host/terminal_input-posix.h"
#include "host/terminal_key-posix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <string>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace topscan::host {

namespace {

// Setting or flushing the terminal from a background job makes the terminal stop the whole job
// (SIGTTOU) until someone brings it to the foreground; and what is typed ahead then belongs to the
// job in the foreground. The pause hook asks too, so only async-signal-safe calls.
bool ownsTheTerminal(int descriptor)
{
    return ::tcgetpgrp(descriptor) == ::getpgrp();
}

// A pause is only worth entering when a key can end it: a terminal to read from, with this
// program in its foreground process group. Called from the hook.
bool keyCanEndAPause()
{
    const int terminal = key_hook::terminal.load();
    return terminal >= 0 && ownsTheTerminal(terminal);
}

// Stops the process as the default action of SIGTSTP would (which the kernel skips for a process
// that nobody could continue), and returns once it is continued.
void stopAsByDefault()
{
    const struct sigaction byDefault = withHandler(SIG_DFL);
    struct sigaction hook {};
    ::sigaction(SIGTSTP, &byDefault, &hook);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    ::sigaction(SIGTSTP, &hook, nullptr);
}

void keyHook(int signalNumber)
{
    const int savedErrno = errno;
    KeyEventFlags* flags = key_hook::flags.load();
    const key_hook::Running running = key_hook::running.load();
    const bool duringCommand = running != key_hook::Running::program;
    std::atomic<bool>* command = key_hook::commandInterruption.load();
    bool recorded = true;
    switch (signalNumber) {
    case SIGINT:
        // A break during a command stops the command and then the run; outside a command the
        // break key ends a pause rather than the run.
        key_hook::endingSignals.fetch_add(1);
        if (command != nullptr)
            command->store(true);
        if (flags != nullptr) {
            if (!duringCommand && flags->paused.load() != 0) {
                flags->pauseRequest = 1;
            } else {
                flags->breakRequest = 1;
                ending_signal::note();
            }
        }
        break;
    case SIGTERM:
    case SIGHUP:
        // Held until a command in progress is over, as for a child, then acted on.
        key_hook::endingSignals.fetch_add(1);
        if (flags != nullptr) {
            flags->endRequest = 1;
            ending_signal::note();
        }
        break;
    case SIGQUIT:
        // The echo key is not seen while a command runs. While paused it also ends the pause,
        // as every key that goes on does.
        if (duringCommand || flags == nullptr) {
            recorded = false;
        } else {
            flags->echoRequest = 1;
            if (flags->paused.load() != 0)
                flags->pauseRequest = 1;
        }
        break;
    case SIGTSTP:
        if (!keyCanEndAPause()) {
            stopAsByDefault();
            recorded = false;
        } else if (flags != nullptr && flags->paused.load() == 0) {
            flags->pauseRequest = 1;
        }
        break;
    default:
        recorded = false;
        break;
    }
    if (recorded && flags != nullptr)
        flags->eventPending = 1;
    errno = savedErrno;
}

// Non-canonical input without echo and without flow control, so that Ctrl+S and Ctrl+Q are keys
// too; `signals` says whether Ctrl+C still raises SIGINT. A wait for input wakes once `wakeAfter`
// bytes are there (at most 255).
enum class KeySignals { raise, deliverAsKey };

bool setSingleKeyMode(int descriptor, const termios& found, KeySignals signals, std::size_t wakeAfter = 1)
{
    termios raw = found;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (signals == KeySignals::deliverAsKey)
        raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    raw.c_cc[VMIN] = static_cast<cc_t>(std::min<std::size_t>(wakeAfter, 255));
    raw.c_cc[VTIME] = 0;
    return posix::tcsetattr(descriptor, TCSANOW, raw).ok();
}

// A terminal throws away what is typed ahead when it sends the break, pause or echo key, unless
// told not to: keys typed while the run goes on belong to the shell after it, also across a pause.
// The break end discards them itself, as the break key always did. Only in the terminal's
// foreground: a background job that set it would be stopped.
void keepTypeAheadOnKeySignals(int descriptor, const termios& found)
{
    if ((found.c_lflag & NOFLSH) != 0 || !ownsTheTerminal(descriptor))
        return;
    termios keeping = found;
    keeping.c_lflag |= NOFLSH;
    posix::tcsetattr(descriptor, TCSANOW, keeping);
}

bool sameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
           && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

enum class KeyRead { key, noKeyCanCome };

// Reads one whole key and nothing behind it, a byte at a time. The bytes of one key come from the
// terminal together, so the rest of a key is read only while it is there: a wait for the rest
// would wait for the user. The terminal gone (end of input, an error) is no key.
KeyRead readOneWholeKey(int descriptor, KeyEncoding encoding)
{
    constexpr std::size_t longestKey = 32;
    std::string bytes;
    for (;;) {
        char byte = 0;
        const auto read = posix::read(descriptor, std::span<char>(&byte, 1));
        if (!read || read.value() == 0)
            return bytes.empty() ? KeyRead::noKeyCanCome : KeyRead::key;
        bytes += byte;
        if (keyProgress(bytes, encoding) == KeyProgress::complete || bytes.size() >= longestKey
            || bytesWaiting(descriptor) == 0)
            return KeyRead::key;
    }
}

// Reads the keys typed before a pause, which wait in front of the key that ends it.
std::string readTypedAhead(int descriptor, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t have = 0;
    while (have < count) {
        const auto read = posix::read(descriptor, std::span<char>(bytes.data() + have, count - have));
        if (!read || read.value() == 0)
            break;
        have += read.value();
    }
    bytes.resize(have);
    return bytes;
}

bool endsTheRun(int signalNumber)
{
    return signalNumber == SIGINT || signalNumber == SIGTERM || signalNumber == SIGHUP;
}

sigset_t keySignalSet()
{
    sigset_t keys;
    sigemptyset(&keys);
    for (int signalNumber : {SIGINT, SIGTSTP, SIGQUIT, SIGTERM, SIGHUP})
        sigaddset(&keys, signalNumber);
    return keys;
}

}  // namespace

void PosixKeyboard::takeOver(KeyEventFlags& flags)
{
    key_hook::flags = &flags;
    if (installed_)
        return;
    int descriptor = terminalDescriptor();
    key_hook::terminal = descriptor;
    termios settings{};
    if (descriptor >= 0 && ::tcgetattr(descriptor, &settings) == 0) {
        foundTerminal_ = settings;
        keepTypeAheadOnKeySignals(descriptor, settings);
    }
    struct sigaction hook{};
    hook.sa_handler = keyHook;
    // One key signal at a time: the hook reads and writes several flags.
    hook.sa_mask = keySignalSet();
    for (std::size_t i = 0; i < std::size(keySignals); ++i) {
        hooked_[i] = !ignoredAtStart(keySignals[i]);
        // The break and end signals interrupt a call that waits (a console write to a full pipe
        // nobody reads), so that the run gets to its next statement check; the system calls make
        // again every interrupted call but a write once the run is ending. The pause and echo
        // keys let the kernel restart it.
        hook.sa_flags = endsTheRun(keySignals[i]) ? 0 : SA_RESTART;
        if (hooked_[i])
            ::sigaction(keySignals[i], &hook, &found_[i]);
    }
    installed_ = true;
    key_hook::installed = true;
}

void PosixKeyboard::giveBack()
{
    if (!installed_)
        return;
    key_hook::installed = false;
    for (std::size_t i = 0; i < std::size(keySignals); ++i) {
        if (hooked_[i])
            ::sigaction(keySignals[i], &found_[i], nullptr);
    }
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
            const auto opened = posix::open("/dev/tty", posix::OpenMode::readTerminal);
            terminal_ = opened ? opened.value() : -1;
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
    const sigset_t keys = keySignalSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &keys, &previous);
    KeyEventFlags* flags = key_hook::flags.load();
    if (flags != nullptr && flags->eventPending.load() != 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    int descriptor = terminalDescriptor();
    termios found{};
    bool keyMode = descriptor >= 0 && ::tcgetattr(descriptor, &found) == 0
                   && setSingleKeyMode(descriptor, found, KeySignals::raise);
    // What was typed before the pause is not the key that ends it: the wait wakes only once a
    // byte has come behind it. More than a wait can count (VMIN holds 255) is taken now and put
    // back after the wait.
    constexpr std::size_t mostAWaitCountsBehind = 254;
    std::string ahead;
    std::size_t typedAhead = keyMode ? bytesWaiting(descriptor) : 0;
    if (typedAhead > mostAWaitCountsBehind) {
        ahead = readTypedAhead(descriptor, typedAhead);
        typedAhead = 0;
    }
    if (typedAhead > 0)
        setSingleKeyMode(descriptor, found, KeySignals::raise, typedAhead + 1);
    pollfd wanted{descriptor, POLLIN, 0};
    const auto ready = posix::ppoll(&wanted, descriptor >= 0 ? 1 : 0, &previous);
    // A signal ends the wait without a key; anything else the terminal answers ends the pause: a
    // key, or a terminal that hung up, was closed or fails, from which no key can come any more.
    bool pauseOver = !ready ? ready.error().code != EINTR : ready.value() > 0;
    if (ready && ready.value() > 0 && (wanted.revents & POLLIN) != 0) {
        if (typedAhead > 0)
            setSingleKeyMode(descriptor, found, KeySignals::raise);
        ahead += readTypedAhead(descriptor, typedAhead);
        readOneWholeKey(descriptor, encoding_);
    }
    putBackIntoInput(descriptor, ahead);
    if (keyMode)
        posix::tcsetattr(descriptor, TCSANOW, found);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return pauseOver;
}

void PosixKeyboard::discardTypeAhead()
{
    // What is typed ahead is ours only while a key could answer the prompt.
    if (promptCanBeAnswered())
        posix::tcflush(STDIN_FILENO, TCIFLUSH);
}

bool PosixKeyboard::promptCanBeAnswered()
{
    return ::isatty(STDIN_FILENO) == 1 && ownsTheTerminal(STDIN_FILENO);
}

void PosixKeyboard::readOneKey()
{
    termios found{};
    if (!promptCanBeAnswered() || ::tcgetattr(STDIN_FILENO, &found) != 0)
        return;
    // A break or an end request ends the wait as a key would; the other key signals do not.
    const std::uint32_t endingSignalsBefore = key_hook::endingSignals.load();
    // Keys typed before the prompt could be read are not its answer; it has been read once the
    // terminal has shown it. A signal ends this wait as well.
    if (::isatty(STDOUT_FILENO) == 1)
        ::tcdrain(STDOUT_FILENO);
    const sigset_t keys = keySignalSet();
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &keys, &previous);
    posix::tcflush(STDIN_FILENO, TCIFLUSH);
    // Ctrl+C answers the prompt like any other key.
    bool keyMode = setSingleKeyMode(STDIN_FILENO, found, KeySignals::deliverAsKey);
    while (key_hook::endingSignals.load() == endingSignalsBefore) {
        pollfd wanted{STDIN_FILENO, POLLIN, 0};
        const auto ready = posix::ppoll(&wanted, 1, &previous);
        if (ready && ready.value() > 0) {
            if ((wanted.revents & POLLIN) != 0)
                readOneWholeKey(STDIN_FILENO, encoding_);
            break;  // a key, or a terminal that is gone
        }
        if (!ready && ready.error().code != EINTR)
            break;
    }
    if (keyMode)
        posix::tcsetattr(STDIN_FILENO, TCSANOW, found);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace topscan::host
