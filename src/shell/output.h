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
    // Where a listing written to the redirection target is kept as well, for a caller in this
    // process that takes these bytes instead of reading the file back; null when none does.
    std::string* keptListing = nullptr;
};

// The messages gathered for the running command and the lines held for standard output; a session
// owns one, and every command writes through it.
class Output {
public:
    // Writes the bytes unchanged, after the messages gathered so far (so that the order stays); a
    // refused or failed write stops the command.
    void write(const CommandOutput&, std::string_view bytes);

    // Writes one line of the interpreter's own text (code page 437) and a line end. On a terminal
    // whose locale uses UTF-8 the text is translated so that it reads right; files and pipes get
    // the code page bytes. A failing write is dropped: there is nowhere left to report it.
    void writeTextLine(int fd, std::string_view text);

    // Inside TopScan, which runs one command per listed file in its own process, the interpreter's
    // lines for standard output (a confirmation per copy) are held and written in blocks where
    // standard output is no terminal, as buffered output is: a write per line would cost the
    // program a call each, and a reader on a pipe a wake-up each. On a terminal every line goes at
    // once, so that the progress shows. Whatever else goes to standard output or error writes the
    // held lines first; the program does so before it writes to the console itself, before a
    // child starts and at its end.
    void holdStandardOutputLines();
    void writeHeldLines();

    // A message about a failed step, for standard error. The messages of one command are gathered
    // and go out in one write, before the command's output or when the command ends.
    void addMessage(std::string_view text);
    void writeMessages();

private:
    std::string pendingMessages_;
    bool holding_ = false;
    std::string held_;
};

}  // namespace topscan::shell
