// copy: one regular file, byte for byte, onto a new or replaced target. The target changes only
// when the whole copy has been made; until then it stays as it was. A scratch target is the
// exception: see TargetUse.
#pragma once

#include "shell/command_line.h"
#include "shell/output.h"

namespace topscan::shell {

// What the caller does with a copy's target.
enum class TargetUse {
    // Somebody may read it at any time: it appears only complete, and a failed copy leaves it as
    // it was.
    keptWhole,
    // The caller's own scratch file, read only after a copy that succeeded. The file found there
    // is written over in place, which spares making a new file and removing the old one for each
    // copy; a copy that fails leaves no file at the name, so that an earlier copy is never taken
    // for this one.
    scratch,
};

struct Session;

// Refuses a line that copy cannot carry out: a switch it does not carry out, no source, or more
// than a source and a target.
void checkCopyLine(const CommandLine&);

// Copies for the session's parsed line.
int runCopy(Session&, const CommandOutput&, TargetUse = TargetUse::keptWhole);

}  // namespace topscan::shell
