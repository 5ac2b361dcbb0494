#pragma once

#include <exception>

#include "system/ending.h"
#include "system/run.h"

namespace topscan {

// Writes the failure report for `code` and records it as the run's last failure.
void reportFailure(Run&, FailureCode code);

// Codes from 9800h on are start-up reports; every other code ends the run as a run failure.
Ending endingForFailure(FailureCode code);

// The ending that a caught exception asks for, with its failure report written when it carries
// a failure. Anything that is not one of the run's own ways to end goes on unwinding.
Ending endingForException(Run&, std::exception_ptr);

// The steps that `ending` takes: closing files, the key prompt, giving back what was taken over.
// Returns the exit code.
int endSequence(Run&, Ending);

// The exit code of an ending; `lastFailure` decides it after a run failure, `commandResults`
// after a normal end.
int exitCodeFor(Ending, FailureCode lastFailure, CommandResults);

}  // namespace topscan
