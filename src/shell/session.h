// The interpreter without "/C": command lines from standard input, one after another, until
// "exit" or the end of the input.
#pragma once

namespace topscan::shell {

// Returns the status of the last command run.
int runSession();

}  // namespace topscan::shell
