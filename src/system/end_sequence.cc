#include "system/end_sequence.h"

#include <new>

#include "report/message_table.h"

namespace topscan {

namespace {

constexpr int exitAfterIncompleteResult = 2;
constexpr int exitAfterBreak = 130;
constexpr int exitAfterStartupReport = 1;
constexpr int exitAfterRefusedCommandLine = 1;
constexpr int exitAfterFatalReport = 255;

// Whoever asked the run to end from outside is a program or a closed terminal, which no key prompt
// should hold up.
bool promptsForKey(Ending ending)
{
    return ending == Ending::breakKey || ending == Ending::runFailure;
}

bool reportWritten(Ending ending)
{
    return ending == Ending::runFailure || ending == Ending::startupReport || ending == Ending::fatalReport;
}

bool endsWithTheBreakText(Ending ending)
{
    return ending == Ending::breakKey || ending == Ending::endRequest;
}

void keyPrompt(Run& run)
{
    run.messages.writeReportLineEnd();
    run.messages.writeMessage(message::keyPrompt);
    // No counted pause: the keyboard waits in the system until the prompt is shown, and a key
    // typed before then does not answer it.
    run.host.keyboard().readOneKey();
    run.messages.writeReportLineEnd();
}

// DOS leaves the break text without a line end; Unix text ends every line, and a shell prompt
// after it would otherwise stand on the same line.
void endTheBreakTextsLine(Run& run)
{
    if (run.console.lineEnd() == "\n")
        run.messages.writeReportLineEnd();
}

}  // namespace

Ending endingForFailure(FailureCode code)
{
    return code >= failure::firstStartupReport ? Ending::startupReport : Ending::runFailure;
}

void reportFailure(Run& run, FailureCode code)
{
    run.lastFailure = code;
    run.console.flush();
    run.messages.writeFailureReport(code, run.location);
}

Ending endingForException(Run& run, std::exception_ptr caught)
{
    try {
        std::rethrow_exception(caught);
    } catch (const RunEnded& ended) {
        return ended.ending;
    } catch (const Failure& failure) {
        reportFailure(run, failure.code);
        return endingForFailure(failure.code);
    } catch (const host::DivideFault&) {
        reportFailure(run, failure::divisionByZero);
        return Ending::runFailure;
    } catch (const std::bad_alloc&) {
        reportFailure(run, failure::outOfMemory);
        return Ending::runFailure;
    }
}

int exitCodeFor(Ending ending, FailureCode lastFailure, CommandResults commandResults)
{
    switch (ending) {
    case Ending::normal:
        return commandResults == CommandResults::someFailed ? exitAfterIncompleteResult : 0;
    case Ending::breakKey:
    case Ending::endRequest:
        return exitAfterBreak;
    case Ending::runFailure:
        // A code without a failure number (an internal condition) still says that the run failed.
        return (lastFailure >> 8) == 0 && lastFailure != 0 ? lastFailure : 1;
    case Ending::startupReport:
    case Ending::tooOldToStart:
        return exitAfterStartupReport;
    case Ending::fatalReport:
        return exitAfterFatalReport;
    case Ending::commandLineRefused:
        return exitAfterRefusedCommandLine;
    }
    return 1;
}

int endSequence(Run& run, Ending ending)
{
    if (ending != Ending::tooOldToStart) {
        // A failure while the files are closed is reported like any other; the channel that
        // failed is gone by then, and closing starts again with the files still open. A run
        // reports one failure: once one has been reported, a close that fails for every file (a
        // device gone) does not write the report again for each of them.
        for (;;) {
            try {
                run.files.closeFiles({});
                break;
            } catch (...) {
                if (!reportWritten(ending))
                    ending = endingForException(run, std::current_exception());
            }
        }
        run.console.flush();
        run.console.writeHeldOutput();
        if (promptsForKey(ending) && run.console.inputIsConsole() && run.console.outputIsConsole()
            && run.host.keyboard().promptCanBeAnswered())
            keyPrompt(run);
        else if (endsWithTheBreakText(ending))
            endTheBreakTextsLine(run);
    }
    run.host.keyboard().giveBack();
    return exitCodeFor(ending, run.lastFailure, run.commandResults);
}

}  // namespace topscan
