/*
 * Keeps a bit mask of the signals found ignored, built once by the first call that asks and read
 * by the later ones, so that first call must come before the program changes a disposition.
 */
#include "host/start_signals-posix.h"

#include <csignal>

namespace topscan::host {

namespace {

unsigned long ignoredSignals()
{
    unsigned long ignored = 0;
    // Only the signals the program changes are of interest.
    for (int signalNumber : changedSignals) {
        struct sigaction found {};
        if (::sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == SIG_IGN)
            ignored |= 1UL << signalNumber;
    }
    return ignored;
}

unsigned long foundAtStart()
{
    static const unsigned long ignored = ignoredSignals();
    return ignored;
}

}  // namespace

void noteSignalsFoundAtStart()
{
    foundAtStart();
}

bool ignoredAtStart(int signalNumber)
{
    // The range check keeps the shift within 32 bits.
    return signalNumber > 0 && signalNumber < 32 && (foundAtStart() & (1UL << signalNumber)) != 0;
}

}  // namespace topscan::host
