/*
 * Holds the break flags and ends the running command through refuseCommand when
 * interruptionRequested is set.
 */
#include "shell/interruption.h"

#include "shell/command_refusal.h"
#include "shell/messages.h"

namespace topscan::shell {

std::atomic<bool> interruptionRequested{false};
std::atomic<bool> endRequested{false};

void stopIfInterrupted()
{
    // The flag is only read here, so it stays set for later calls.
    if (interruptionRequested.load(std::memory_order_relaxed))
        refuseCommand(std::string(texts::interrupted));
}

}  // namespace topscan::shell
