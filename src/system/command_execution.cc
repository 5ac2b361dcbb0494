#include "system/command_execution.h"

#include <optional>
#include <string>

#include "system/fatal_report.h"

namespace topscan {

namespace {

constexpr std::string_view interpreterVariable = "COMSPEC=";
constexpr int floatingPointNotLoaded = 2;

// Said on standard error before failure 5, since the report itself cannot tell why.
constexpr std::string_view interpreterNotInFull = "COMSPEC nennt keinen vollst\x84ndigen Pfad: ";

// A relative COMSPEC would start whatever program of that name lies in the directory being
// worked in, which may be anyone's.
void refuseInterpreterNotNamedInFull(Run& run, const std::string& path)
{
    run.console.writeErrorLine(std::string(interpreterNotInFull) + path);
    raiseFailure(failure::illegalFunctionCall);
}

// The first entry that begins with exactly "COMSPEC=": the name is matched in upper case only,
// as the environment holds it. An empty value names nothing: the bundled interpreter runs.
const std::optional<std::string>& interpreterPath(Run& run)
{
    InterpreterChoice& choice = run.interpreter;
    if (!choice.lookedUp) {
        run.host.walkEnvironment([&choice](std::string_view entry) {
            if (!entry.starts_with(interpreterVariable))
                return false;
            if (entry.size() > interpreterVariable.size())
                choice.path.emplace(entry.substr(interpreterVariable.size()));
            return true;
        });
        choice.lookedUp = true;
        if (choice.path && !run.host.programs().namesProgramInFull(*choice.path))
            refuseInterpreterNotNamedInFull(run, *choice.path);
    }
    return choice.path;
}

void takeOverAgain(Run& run)
{
    auto& machine = run.host.machine();
    if (!machine.startFloatingPoint())
        reportFatal(run, floatingPointNotLoaded);
    run.console.commandFinished();
    switch (machine.reclaimMemoryAfterCommand()) {
    case host::MemoryAnswer::granted:
        return;
    case host::MemoryAnswer::notEnough:
        raiseFailure(failure::outOfMemory);
    case host::MemoryAnswer::controlBlocksDestroyed:
        raiseFailure(failure::startupDosMemoryArena);
    case host::MemoryAnswer::otherError:
        raiseFailure(failure::startupFarHeapCorrupt);
    }
}

}  // namespace

bool commandsRunInThisProcess(Run& run)
{
    return !interpreterPath(run) && run.host.programs().bundledInterpreterRunsInProcess();
}

void refuseCommandBeyondTheLimit(Run& run, std::size_t length)
{
    if (length > run.host.programs().interpreterCharacters().longestCommandText)
        raiseFailure(failure::illegalFunctionCall);
}

void runCommandLine(Run& run, const Text& commandText, host::CommandTarget target)
{
    refuseCommandBeyondTheLimit(run, commandText.length());

    const auto& path = interpreterPath(run);
    run.console.flush();

    host::InterpreterAnswer answer;
    std::string text(commandText.bytes());
    if (path) {
        const std::string commandTail = text.empty() ? std::string() : "/C " + text;
        // The key hook stays: the host starts the child with the signal state found at start,
        // and a break or an end request while the child runs is recorded for the next check.
        answer = run.host.programs().runInterpreter(*path, commandTail);
    } else {
        // No interpreter named: the bundled one, which runs in this process and keeps the break
        // key to itself while it runs, where the host has one.
        answer = run.host.programs().runBundledInterpreter(text, target);
    }

    takeOverAgain(run);
    if (answer.refusal == host::refusal::notEnoughMemory)
        raiseFailure(failure::outOfMemory);
    if (answer.refusal != 0)
        raiseFailure(failure::illegalFunctionCall);
    // A command that failed is no failure of the program, but the result is then incomplete.
    if (answer.status == host::CommandStatus::failed)
        run.commandResults = CommandResults::someFailed;
}

}  // namespace topscan
