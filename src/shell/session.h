// The interpreter without "/C": command lines from standard input, one after another, until
// "exit" or the end of the input.
#pragma once

#include <string_view>

namespace topscan::shell {

// Runs one command line and returns its status; the session does not know how.
using LineRunner = int (*)(std::string_view line);

// Returns the status of the last command run.
int runSession(LineRunner);

}  // namespace topscan::shell
