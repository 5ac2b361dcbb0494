// One command line taken apart the way the interpreter reads it: a command word, blank-separated
// arguments ("..." makes one argument, quotes removed), switches and at most one output
// redirection. A word that begins with "/" outside quotes holds switches when each of its pieces
// ("/b/w") is a switch that the command knows (dir: b, w, p, s, a[:]attributes, o[:]order; copy: y,
// -y, b, a, v); any other such word is an absolute path. Nothing here touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace topscan::shell {

struct Redirection {
    enum class Mode { truncate, append };

    std::string target;
    Mode mode = Mode::truncate;

    bool operator==(const Redirection&) const = default;
};

struct CommandLine {
    std::string commandWord;  // lower-cased; empty for a blank line
    std::vector<std::string> arguments;
    std::vector<std::string> switches;  // lower-cased, without the "/"; only ones the command knows
    std::optional<Redirection> redirection;
};

// A text that cannot be run as it stands (input redirection, a pipe, command chaining, a second
// or an empty redirection target) is refused here, so that nothing of it runs.
CommandLine parseCommandLine(std::string_view text);
// The same into `line`, which is filled afresh but keeps the storage it has: an interpreter that
// runs a command per listed file need not allocate its words anew for each. After a refusal `line`
// holds nothing of use.
void parseCommandLine(std::string_view text, CommandLine& line);

}  // namespace topscan::shell
