// TopScan's own command interpreter: the few commands the program hands to a command interpreter
// (dir, copy and exit), parsed here and run without any system shell. Whoever runs it owns a
// Session (session.h), which holds everything carried from one command to the next, and hands it
// to every command; apart from the break flags that signal handlers set (interruption.h), nothing
// else in the interpreter carries memory from one command to the next. It reaches the system only
// through the program's one system-call layer (system_calls-posix.h, host/system_calls-posix.h)
// and knows nothing of the program that runs it: TopScan wires it in as its run's interpreter
// service (src/bundled_interpreter.h).
#pragma once

#include "shell/copy_command.h"
#include "shell/session.h"

#include <string_view>

namespace topscan::shell {

// Runs one command text as after "/C" in the caller's session; returns the exit status. Writes to
// fds 1 and 2. An empty text reads command lines from standard input until "exit" or the end of
// input. `CommandTarget` says what the caller does with a copy's target.
int runCommandText(Session&, std::string_view commandText, CommandTarget = CommandTarget::keptWhole);

// The executable's entry: topscan-cmd /C TEXT  |  topscan-cmd  (reads commands from stdin)
int interpreterMain(int argc, char** argv);

}  // namespace topscan::shell
