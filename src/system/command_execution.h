// Running one command line through the command interpreter: the program steps aside for the
// command (the keyboard and the break key as they were found) and takes over again
// once it has finished.
#pragma once

#include "system/run.h"
#include "text/text.h"

namespace topscan {

inline constexpr std::size_t longestCommandText = 124;

// Returns once the command has run; what the command did shows only in the files it left.
void runCommandLine(Run&, const Text& commandText);

}  // namespace topscan
