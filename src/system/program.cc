#include "system/program.h"

#include <new>

#include "system/end_sequence.h"
#include "system/startup.h"

namespace topscan {

int runProgram(host::Host& host, const MainProgram& mainProgram)
{
    Run run(host);
    Ending ending = Ending::normal;
    try {
        startUp(run);
        mainProgram(run);
    } catch (const RunEnded& ended) {
        ending = ended.ending;
    } catch (const Failure& failure) {
        reportFailure(run, failure.code);
        ending = endingForFailure(failure.code);
    } catch (const host::DivideFault&) {
        reportFailure(run, failure::divisionByZero);
        ending = Ending::runFailure;
    } catch (const std::bad_alloc&) {
        reportFailure(run, failure::outOfMemory);
        ending = Ending::runFailure;
    }
    return endSequence(run, ending);
}

}  // namespace topscan
