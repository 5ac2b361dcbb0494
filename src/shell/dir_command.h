// dir: lists the files that patterns name. With /b the bare listing that TopScan reads back: one
// name per line, each as copy must be given it from the current directory.
#pragma once

#include "shell/command_line.h"
#include "shell/output.h"

namespace topscan::shell {

struct Session;

// Refuses a line that dir cannot carry out (a switch it does not carry out).
void checkDirLine(const CommandLine&);

// Lists for the session's parsed line.
int runDir(Session&, const CommandOutput&);

}  // namespace topscan::shell
