#include "host/signals_around_command-posix.h"

#include "host/key_hook-posix.h"
#include "host/signal_action-posix.h"
#include "host/start_signals-posix.h"

#include <pthread.h>

namespace topscan::host {

namespace {

void noteInterruption(int)
{
    if (std::atomic<bool>* flag = key_hook::commandInterruption.load())
        flag->store(true);
}

sigset_t endRequests()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

void holdEndRequests(sigset_t& savedMask)
{
    sigset_t held = endRequests();
    pthread_sigmask(SIG_BLOCK, &held, &savedMask);
}

}  // namespace

SignalsAroundChild::SignalsAroundChild()
{
    sigemptyset(&defaultsForChild_);
    for (int signalNumber : changedSignals) {
        if (!ignoredAtStart(signalNumber) && signalNumber != SIGQUIT)
            sigaddset(&defaultsForChild_, signalNumber);
    }
    // Ctrl+\ is the program's echo key, which a command never sees: the terminal sends SIGQUIT to
    // the child too, whose default action would kill it (and leave a core file in the directory).
    // The child inherits the ignore, as it would one found at start.
    const struct sigaction ignore = withHandler(SIG_IGN);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
    underKeyHook_ = key_hook::installed.load();
    if (underKeyHook_) {
        // The hook records what arrives; only the pause key goes back to its default, so that
        // Ctrl+Z stops the whole job, the child with it, as job control expects.
        pthread_sigmask(SIG_SETMASK, nullptr, &savedMask_);
        key_hook::running = key_hook::Running::childProgram;
        if (!ignoredAtStart(SIGTSTP)) {
            const struct sigaction byDefault = withHandler(SIG_DFL);
            sigaction(SIGTSTP, &byDefault, &savedStop_);
            stopChanged_ = true;
        }
        return;
    }
    // The terminal sends its break key to the child as well: the program ignores it.
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    holdEndRequests(savedMask_);
}

SignalsAroundChild::~SignalsAroundChild()
{
    sigaction(SIGQUIT, &savedQuit_, nullptr);
    if (underKeyHook_) {
        if (stopChanged_)
            sigaction(SIGTSTP, &savedStop_, nullptr);
        key_hook::running = key_hook::Running::program;
        return;
    }
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
}

SignalsAroundCommandInProcess::SignalsAroundCommandInProcess(std::atomic<bool>& interruptionFlag)
{
    interruptionFlag.store(false);
    key_hook::commandInterruption.store(&interruptionFlag);
    key_hook::running = key_hook::Running::bundledCommand;
    if (key_hook::installed.load())
        return;
    changed_ = true;
    struct sigaction onBreak = withHandler(noteInterruption);
    onBreak.sa_flags = SA_RESTART;
    if (!ignoredAtStart(SIGINT))
        sigaction(SIGINT, &onBreak, &savedInterrupt_);
    else
        sigaction(SIGINT, nullptr, &savedInterrupt_);
    holdEndRequests(savedMask_);
}

SignalsAroundCommandInProcess::~SignalsAroundCommandInProcess()
{
    if (changed_) {
        sigaction(SIGINT, &savedInterrupt_, nullptr);
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }
    key_hook::running = key_hook::Running::program;
    key_hook::commandInterruption.store(nullptr);
}

}  // namespace topscan::host
