// The ways a run ends. Each one unwinds to the top of the program, where the one end sequence
// runs; nothing in between catches them.
#pragma once

namespace topscan {

enum class Ending {
    normal,
    breakKey,
    endRequest,  // SIGTERM, SIGHUP, a closed console window: as the break, but nobody waits for a key
    runFailure,
    startupReport,
    fatalReport,
    tooOldToStart,  // the operating system is too old even for a report
    commandLineRefused,  // an option the program does not know: nothing was done
};

struct RunEnded {
    Ending ending;
};

[[noreturn]] inline void endNormally()
{
    throw RunEnded{Ending::normal};
}

[[noreturn]] inline void endRefusingCommandLine()
{
    throw RunEnded{Ending::commandLineRefused};
}

}  // namespace topscan
