// copy: one regular file, byte for byte, onto a new or replaced target. The target changes only
// when the whole copy has been made; until then it stays as it was.
#pragma once

#include "shell/command_line.h"
#include "shell/output.h"

namespace topscan::shell {

int runCopy(const CommandLine&, const CommandOutput&);

}  // namespace topscan::shell
