// Running one command line through the command interpreter. The key hook stays in place: the
// command starts with the signals as the program found them, and a break or an end request while
// it runs is acted on by the next statement check. Once the command has finished, the program
// takes over again what a command may have changed (floating point, console, memory).
#pragma once

#include <optional>
#include <string>

#include "system/run.h"
#include "text/text.h"

namespace topscan {

// Failure 5 when a command text of `length` bytes is longer than the host's interpreter takes;
// called before anything is changed for the command, so that a refused one leaves every file
// as it was.
void refuseCommandBeyondTheLimit(Run&, std::size_t length);

// Returns once the command has run; what the command did shows only in the files it left, and a
// command that the interpreter reports as failed leaves the run's result incomplete. A scratch
// target may be written over in place by an interpreter that guarantees what becomes of it.
void runCommandLine(Run&, const Text& commandText, CommandTarget = CommandTarget::keptWhole);

// Whether the interpreter that the run's commands go to guarantees `guarantee`.
bool interpreterGuarantees(Run&, InterpreterGuarantee guarantee);

// For a copy whose work the program did itself in the place of an interpreter that lends its copy:
// what the copy would have written, in the order of everything else the run writes.
void confirmCopyMadeInItsPlace(Run&);
// Whether the interpreter, lending its copy, lends the two copies of the listed name `listedName`
// (the copy and the excerpt copy): one that hands some commands to another interpreter does not.
bool interpreterLendsCopyOf(Run&, std::string_view listedName);

// What the listing command just run for CommandTarget::listing wrote to its target, from an
// interpreter that lends its listing; none where it does not, or did not list to its end.
std::optional<std::string> takeLentListing(Run&);

}  // namespace topscan
