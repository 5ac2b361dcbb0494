#include "host/signals_around_command-posix.h"

#include "host/key_hook-posix.h"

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
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInterrupt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
    holdEndRequests(savedMask_);
    sigemptyset(&defaultsForChild_);
    if (savedInterrupt_.sa_handler != SIG_IGN)
        sigaddset(&defaultsForChild_, SIGINT);
    if (savedQuit_.sa_handler != SIG_IGN)
        sigaddset(&defaultsForChild_, SIGQUIT);
    // The program ignores SIGPIPE for its own console writes; a command should not inherit that.
    sigaddset(&defaultsForChild_, SIGPIPE);
}

SignalsAroundChild::~SignalsAroundChild()
{
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
}

SignalsAroundBundledInterpreter::SignalsAroundBundledInterpreter(std::atomic<bool>& interruptionFlag)
{
    interruptionFlag.store(false);
    key_hook::commandInterruption.store(&interruptionFlag);
    if (key_hook::installed.load())
        return;
    changed_ = true;
    struct sigaction onBreak {};
    onBreak.sa_handler = noteInterruption;
    onBreak.sa_flags = SA_RESTART;
    sigemptyset(&onBreak.sa_mask);
    sigaction(SIGINT, &onBreak, &savedInterrupt_);
    holdEndRequests(savedMask_);
}

SignalsAroundBundledInterpreter::~SignalsAroundBundledInterpreter()
{
    if (changed_) {
        sigaction(SIGINT, &savedInterrupt_, nullptr);
        pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }
    key_hook::commandInterruption.store(nullptr);
}

}  // namespace topscan::host
