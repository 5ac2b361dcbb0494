// copy: one regular file, byte for byte, onto a new or replaced target. The target changes only
// when the whole copy has been made; until then it stays as it was. A scratch target is the
// exception: see CommandTarget.
#pragma once

#include "base/command_target.h"
#include "shell/command_line.h"
#include "shell/output.h"

namespace topscan::shell {

// What the caller does with a copy's target. For a scratch target (the caller's own scratch file,
// read only after a copy that succeeded) the file found there is written over in place, which
// spares making a new file and removing the old one for each copy; a copy that fails leaves no
// file at the name, so that an earlier copy is never taken for this one. A target kept whole may
// be read by somebody at any time: it appears only complete, and a failed copy leaves it as it
// was.
using base::CommandTarget;

struct Session;

// Refuses a line that copy cannot carry out: a switch it does not carry out, no source, or more
// than a source and a target.
void checkCopyLine(const CommandLine&);

// Copies for the session's parsed line.
int runCopy(Session&, const CommandOutput&, CommandTarget = CommandTarget::keptWhole);

}  // namespace topscan::shell
