/*
 * Runs command lines, given after /C or read from the input, and turns each into a status.
 * runCommandText parses the text into session.line, runParsed finds the command and sets up any
 * redirection, and runCommand carries it out. A refusal travels up as a CommandRefusal to
 * runCommandText, which adds its message and returns 1. The signal handlers only record requests
 * in shared flags.
 */
#include "shell/interpreter.h"

#include "base/named_message.h"
#include "shell/command_line.h"
#include "shell/command_refusal.h"
#include "shell/copy_command.h"
#include "shell/dir_command.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/output.h"
#include "shell/command_input.h"
#include "shell/redirection.h"
#include "shell/system_calls-posix.h"

#include <optional>
#include <string>

namespace topscan::shell {

namespace {

// "exit" alone, or with a status from 0 to 255 in decimal digits.
std::optional<int> exitStatusOf(const CommandLine& line)
{
    if (!line.switches.empty() || line.arguments.size() > 1)
        refuseCommand(std::string(texts::syntaxError));
    // No number is kept apart from 0, so that the session can tell a bare "exit" from "exit 0".
    if (line.arguments.empty())
        return std::nullopt;
    const std::string& number = line.arguments.front();
    // At most three digits keep std::stoi within its range, and the digit test rules out signs and
    // blanks. "007" gives 7; "256" passes here and is refused below.
    if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos)
        refuseCommand(std::string(texts::syntaxError));
    const int status = std::stoi(number);
    if (status > 255)
        refuseCommand(std::string(texts::syntaxError));
    return status;
}

enum class Command { none, dir, copy, exit };

Command commandNamed(const CommandLine& line)
{
    // A line without a command word is no error: it does nothing and yields 0, though a
    // redirection on it still gets its target.
    if (line.commandWord.empty())
        return Command::none;
    if (line.commandWord == "dir")
        return Command::dir;
    if (line.commandWord == "copy")
        return Command::copy;
    if (line.commandWord == "exit")
        return Command::exit;
    refuseCommand(base::namedMessage(texts::unknownCommand, line.commandWord));
}

// Everything that can be told from the line alone, checked before a redirection's target is made:
// a command that is refused leaves no file behind. Each command checks its line again itself.
void checkLine(Command command, const CommandLine& line)
{
    if (command == Command::dir)
        checkDirLine(line);
    else if (command == Command::copy)
        checkCopyLine(line);
    else if (command == Command::exit)
        exitStatusOf(line);
}

int runCommand(Session& session, Command command, const CommandOutput& output, CommandTarget use)
{
    switch (command) {
    case Command::dir:
        return runDir(session, output);
    case Command::copy:
        return runCopy(session, output, use);
    case Command::exit:
        // Comes before exitRequested is set: if the status is refused, the exception leaves the
        // session running.
        session.exitStatus = exitStatusOf(session.line);
        session.exitRequested = true;
        return session.exitStatus.value_or(0);
    case Command::none:
        break;
    }
    return 0;
}

int runParsed(Session& session, CommandTarget use)
{
    const CommandLine& line = session.line;
    const Command command = commandNamed(line);
    // Without a redirection there is no target to protect, so the command's own check of its line
    // is enough.
    if (!line.redirection)
        return runCommand(session, command, CommandOutput{}, use);
    checkLine(command, line);
    RedirectionTarget target(*line.redirection);
    CommandOutput output = target.output();
    // Only a listing that replaces its target leaves the file holding what it wrote alone.
    std::string listing;
    // With appending, the file may also hold earlier content, so the listing alone would not equal
    // it.
    const bool keepListing = use == CommandTarget::listing && command == Command::dir &&
                             line.redirection->mode == Redirection::Mode::truncate;
    if (keepListing)
        output.keptListing = &listing;
    try {
        const int status = runCommand(session, command, output, use);
        // Handed over whatever the status, since dir also returns 1 when just some of its patterns
        // could be listed.
        if (keepListing)
            session.keptListing = std::move(listing);
        return status;
    } catch (const CommandRefusal&) {
        // The target is taken back before the refusal goes on to runCommandText, which writes the
        // message.
        target.takeBackOutput();
        throw;
    }
}

void noteInterruption(int)
{
    // A signal handler may do very little, so it just sets an atomic flag. Relaxed order is enough
    // because the flag announces no other data.
    interruptionRequested.store(true, std::memory_order_relaxed);
}

void noteEndRequest(int)
{
    system::noteEndingSignal();
    endRequested.store(true, std::memory_order_relaxed);
    // An end request raises the interruption flag as well, so that the running command stops and
    // does not first run to its end.
    interruptionRequested.store(true, std::memory_order_relaxed);
}

int runLine(Session& session, std::string_view commandText)
{
    // A function pointer carries no default arguments, so this wrapper supplies the two-parameter
    // form that runCommandsFromInput is given.
    return runCommandText(session, commandText);
}

}  // namespace

int runCommandText(Session& session, std::string_view commandText, CommandTarget use)
{
    // Empty text switches to reading commands from the input, so "/C" with nothing after it acts
    // like a start without arguments.
    if (commandText.empty())
        return runCommandsFromInput(session, &runLine);
    // Stays 1 when parsing or running is refused, as the assignment below is then never reached.
    int status = 1;
    // Cleared before parsing, so that a refused line or another command cannot leave an earlier
    // listing to be taken for its own.
    session.keptListing.reset();
    try {
        parseCommandLine(commandText, session.line);
        status = runParsed(session, use);
    } catch (const CommandRefusal& refusal) {
        session.output.addMessage(refusal.message);
    }
    // Stands after the try block because commands that were not refused may have added messages
    // too.
    session.output.writeMessages();
    return status;
}

int interpreterMain(int argc, char** argv)
{
    // A break or a request to end stops the running command cleanly instead of killing the
    // process halfway through a copy; a request to end also ends the session.
    system::installHandler(system::Signal::interrupt, noteInterruption);
    system::installHandler(system::Signal::terminate, noteEndRequest);
    system::installHandler(system::Signal::hangUp, noteEndRequest);
    // By default, exceeding the file size limit kills the process. With the signal ignored, the
    // write fails with an error instead, which can be reported.
    system::ignoreFileSizeLimitSignal();

    Session session;
    if (argc < 2)
        return runCommandsFromInput(session, &runLine);
    std::string_view option = argv[1];
    if (option != "/C" && option != "/c") {
        session.output.addMessage(base::namedMessage(texts::invalidSwitch, option));
        session.output.writeMessages();
        return 1;
    }
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2)
            text += ' ';
        // The arguments are joined again with single blanks, since the parser expects one line:
        // "dir", "/b" and "*.txt" become "dir /b *.txt".
        text += argv[i];
    }
    return runCommandText(session, text);
}

}  // namespace topscan::shell
