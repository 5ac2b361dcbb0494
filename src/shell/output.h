// Writing what the interpreter says. A command's output and its messages each go out in one write
// where the system allows, so that lines from several writers do not interleave and a command
// costs few calls.
#pragma once

#include <string>
#include <string_view>

namespace topscan::shell {

// Where a command's standard output goes: file descriptor 1 or its redirection target.
struct CommandOutput {
    int fd = 1;
    std::string name;  // the redirection target as written, for messages; empty for fd 1
};

// Writes the bytes unchanged, after the messages gathered so far (so that the order stays); a
// refused or failed write stops the command.
void writeOutput(const CommandOutput&, std::string_view bytes);

// Writes one line of the interpreter's own text (code page 437) and a line end. On a terminal
// whose locale uses UTF-8 the text is translated so that it reads right; files and pipes get the
// code page bytes. A failing write is dropped: there is nowhere left to report it.
void writeTextLine(int fd, std::string_view text);

// A message about a failed step, for standard error. The messages of one command are gathered and
// go out in one write, before the command's output or when the command ends.
void addMessage(std::string_view text);
void writeMessages();

}  // namespace topscan::shell
