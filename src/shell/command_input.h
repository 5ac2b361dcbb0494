// The interpreter without "/C": command lines from standard input, one after another, until
// "exit" or the end of the input.
#pragma once

#include <string_view>

namespace topscan::shell {

struct Session;

// Runs one command line and returns its status; the reading does not know how.
using LineRunner = int (*)(Session&, std::string_view line);

// Returns the status of the last command run.
int runCommandsFromInput(Session&, LineRunner);

}  // namespace topscan::shell
