/*
 * Turns a return or a throw from start-up or the main program into an ending.
 */
#include "system/program.h"

#include "system/end_sequence.h"
#include "system/startup.h"

namespace topscan {

int runFromStartToExit(host::Host& host, const MainProgram& mainProgram, InterpreterService* bundledInterpreter)
{
    // Stands outside the try because the handler and the end sequence still use it.
    Run run(host, bundledInterpreter);
    Ending ending = Ending::normal;
    try {
        startUp(run);
        mainProgram(run);
    } catch (...) {
        ending = endingForException(run, std::current_exception());
    }
    return endSequence(run, ending);
}

}  // namespace topscan
