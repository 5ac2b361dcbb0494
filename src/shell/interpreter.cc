#include "shell/interpreter.h"

#include "shell/command_line.h"
#include "shell/command_refusal.h"
#include "shell/copy_command.h"
#include "shell/dir_command.h"
#include "shell/file_descriptor.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/output.h"
#include "shell/session.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>

namespace topscan::shell {

namespace {

// The target is made before the command runs, so a command that finds nothing still leaves it
// (empty), which is what a reader of the listing relies on.
int openRedirection(const Redirection& redirection)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY;
    flags |= redirection.mode == Redirection::Mode::append ? O_APPEND : O_TRUNC;
    int fd = ::open(redirection.target.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            refuseCommand(message::naming(message::pathNotFound, redirection.target));
        refuseCommand(message::naming(message::accessDenied, redirection.target));
    }
    return fd;
}

int runParsed(const CommandLine& line)
{
    if (line.commandWord.empty() && !line.redirection)
        return 0;
    FileDescriptor redirected(line.redirection ? openRedirection(*line.redirection) : -1);
    CommandOutput output;
    if (line.redirection)
        output = CommandOutput{redirected.get(), line.redirection->target};
    if (line.commandWord == "dir")
        return runDir(line, output);
    if (line.commandWord == "copy")
        return runCopy(line, output);
    if (line.commandWord == "exit" || line.commandWord.empty())
        return 0;
    refuseCommand(message::naming(message::unknownCommand, line.commandWord));
}

void noteInterruption(int)
{
    interruptionRequested.store(true, std::memory_order_relaxed);
}

}  // namespace

int runCommandText(std::string_view commandText)
{
    if (commandText.empty())
        return runSession();
    try {
        return runParsed(parseCommandLine(commandText));
    } catch (const CommandRefusal& refusal) {
        writeMessage(refusal.message);
        return 1;
    }
}

int interpreterMain(int argc, char** argv)
{
    // A break stops the running command cleanly instead of killing the process halfway through
    // a copy; no SA_RESTART, so that a break at the prompt gives a fresh prompt.
    // A break that was ignored when we were started (a background job) stays ignored.
    struct sigaction found {};
    ::sigaction(SIGINT, nullptr, &found);
    if (found.sa_handler != SIG_IGN) {
        struct sigaction onBreak {};
        onBreak.sa_handler = noteInterruption;
        sigemptyset(&onBreak.sa_mask);
        ::sigaction(SIGINT, &onBreak, nullptr);
    }

    if (argc < 2)
        return runSession();
    std::string_view option = argv[1];
    if (option != "/C" && option != "/c") {
        writeMessage(message::naming(message::invalidSwitch, option));
        return 1;
    }
    std::string text;
    for (int i = 2; i < argc; ++i) {
        if (i > 2)
            text += ' ';
        text += argv[i];
    }
    return runCommandText(text);
}

}  // namespace topscan::shell
