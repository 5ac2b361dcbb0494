#include "shell/interpreter.h"

#include "shell/command_line.h"
#include "shell/command_refusal.h"
#include "shell/copy_command.h"
#include "shell/dir_command.h"
#include "shell/file_descriptor.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/output.h"
#include "shell/path_parts.h"
#include "shell/command_input.h"
#include "shell/system_calls-posix.h"

#include <cerrno>
#include <string>

namespace topscan::shell {

namespace {

[[noreturn]] void refuseRedirection(int error, const std::string& target)
{
    if (error == ENOENT || error == ENOTDIR)
        refuseCommand(texts::naming(texts::pathNotFound, target));
    refuseCommand(texts::naming(texts::accessDenied, target));
}

// The target is made before the command runs, so a command that finds nothing still leaves it
// (empty), which is what a reader of the listing relies on. A symbolic link at the target's name is
// replaced by a new file, never written through: what it points to stays as it was.
int openRedirection(const Redirection& redirection)
{
    std::string path = hostPath(redirection.target);
    auto mode = redirection.mode == Redirection::Mode::append ? system::OpenMode::createOrAppend
                                                              : system::OpenMode::createOrTruncate;
    for (int attempt = 0;; ++attempt) {
        auto opened = system::open(path, mode);
        if (opened)
            return opened.value();
        int error = opened.error().code;
        auto found = error == ELOOP && attempt < 3 ? system::lstat(path) : opened.error();
        if (!found || found->kind != system::FileKind::symbolicLink)
            refuseRedirection(error, redirection.target);
        if (auto removed = system::unlink(path); !removed && removed.error().code != ENOENT)
            refuseRedirection(removed.error().code, redirection.target);
    }
}

int runParsed(Session& session, CommandTarget use)
{
    const CommandLine& line = session.line;
    if (line.commandWord.empty() && !line.redirection)
        return 0;
    FileDescriptor redirected(line.redirection ? openRedirection(*line.redirection) : -1);
    CommandOutput output;
    if (line.redirection)
        output = CommandOutput{redirected.get(), line.redirection->target};
    if (line.commandWord == "dir")
        return runDir(session, output);
    if (line.commandWord == "copy")
        return runCopy(session, output, use);
    if (line.commandWord == "exit" || line.commandWord.empty())
        return 0;
    refuseCommand(texts::naming(texts::unknownCommand, line.commandWord));
}

void noteInterruption(int)
{
    interruptionRequested.store(true, std::memory_order_relaxed);
}

void noteEndRequest(int)
{
    system::noteEndingSignal();
    endRequested.store(true, std::memory_order_relaxed);
    interruptionRequested.store(true, std::memory_order_relaxed);
}

int runLine(Session& session, std::string_view commandText)
{
    return runCommandText(session, commandText);
}

}  // namespace

int runCommandText(Session& session, std::string_view commandText, CommandTarget use)
{
    if (commandText.empty())
        return runCommandsFromInput(session, &runLine);
    int status = 1;
    try {
        parseCommandLine(commandText, session.line);
        status = runParsed(session, use);
    } catch (const CommandRefusal& refusal) {
        session.output.addMessage(refusal.message);
    }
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
    system::ignoreFileSizeLimitSignal();

    Session session;
    if (argc < 2)
        return runCommandsFromInput(session, &runLine);
    std::string_view option = argv[1];
    if (option != "/C" && option != "/c") {
        session.output.addMessage(texts::naming(texts::invalidSwitch, option));
        session.output.writeMessages();
        return 1;
    }
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2)
            text += ' ';
        text += argv[i];
    }
    return runCommandText(session, text);
}

}  // namespace topscan::shell
