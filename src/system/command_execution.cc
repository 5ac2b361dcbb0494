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
// as the environment holds it. An empty value names nothing.
std::optional<std::string> interpreterNamedByEnvironment(host::Host& host)
{
    std::optional<std::string> path;
    host.walkEnvironment([&path](std::string_view entry) {
        if (!entry.starts_with(interpreterVariable))
            return false;
        if (entry.size() > interpreterVariable.size())
            path.emplace(entry.substr(interpreterVariable.size()));
        return true;
    });
    return path;
}

InterpreterService& interpreterFor(Run& run)
{
    InterpreterChoice& choice = run.interpreter;
    if (choice.chosen == nullptr) {
        std::optional<std::string> path = interpreterNamedByEnvironment(run.host);
        if (path && !run.host.programs().namesProgramInFull(*path))
            refuseInterpreterNotNamedInFull(run, *path);
        if (!path && choice.bundled == nullptr)
            path.emplace(fixedInterpreterPath);
        host::SystemInterpreterWork* work = run.host.systemInterpreterWork();
        if (path && work != nullptr && work->isSystemInterpreter(*path)) {
            choice.systemInProcess.emplace(*work, run.host.console(), run.host.programs(), run.console, std::move(*path));
            choice.chosen = &*choice.systemInProcess;
            return *choice.chosen;
        }
        if (path)
            choice.child.emplace(run.host.programs(), run.console, std::move(*path));
        choice.chosen = choice.child ? &*choice.child : choice.bundled;
    }
    return *choice.chosen;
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

bool interpreterGuarantees(Run& run, InterpreterGuarantee guarantee)
{
    return interpreterFor(run).guarantees(guarantee);
}

void confirmCopyMadeInItsPlace(Run& run)
{
    run.console.flush();
    interpreterFor(run).confirmCopyMadeInItsPlace();
    run.console.commandFinished();
}

bool interpreterLendsCopyOf(Run& run, std::string_view listedName)
{
    return interpreterFor(run).lendsCopyOf(listedName);
}

std::optional<std::string> takeLentListing(Run& run)
{
    InterpreterService& interpreter = interpreterFor(run);
    if (!interpreter.guarantees(InterpreterGuarantee::lendsItsListing))
        return std::nullopt;
    return interpreter.takeListing();
}

void refuseCommandBeyondTheLimit(Run& run, std::size_t length)
{
    if (length > run.host.programs().interpreterCharacters().longestCommandText)
        raiseFailure(failure::illegalFunctionCall);
}

void runCommandLine(Run& run, const Text& commandText, CommandTarget target)
{
    refuseCommandBeyondTheLimit(run, commandText.length());

    InterpreterService& interpreter = interpreterFor(run);
    run.console.flush();
    // The key hook stays: a child starts with the signal state found at start, an interpreter in
    // this process keeps the break key to itself while it runs, and a break or an end request
    // meanwhile is recorded for the next check.
    const host::InterpreterAnswer answer = interpreter.runCommand(commandText.bytes(), target);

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
