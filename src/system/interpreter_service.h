// The command interpreter as the program sees it: something that runs one command text for a
// target and says, asked by name, what it guarantees about its commands. Two kinds stand behind
// it: a child interpreter started through the host's program starter (whatever COMSPEC names, or
// DOS's fixed path), and the interpreter bundled with the program, which the program's entry
// hands to the run. Where an interpreter does not guarantee something, the program does that
// work itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/command_target.h"
#include "host/host.h"
#include "report/console.h"

namespace topscan {

using base::CommandTarget;

enum class InterpreterGuarantee {
    // The command runs in this process, between two of the program's own steps.
    runsInThisProcess,
    // Its dir lists files only, never a directory.
    listsFilesOnly,
    // Its dir lists each directory entry once, never two names as one.
    listsEachEntryOnce,
    // A copy onto a scratch target that fails leaves nothing there, so that the file copied
    // before is never examined again (a child's failed copy can leave it behind).
    removesFailedScratchCopy,
    // Its copy of a regular file is one whose every effect the program knows (the bundled copy,
    // and the copy done in process in the place of the system's cmd.exe): the program may do such
    // a copy's work itself, and has the interpreter say then what its copy would have said
    // (confirmCopyMadeInItsPlace).
    lendsItsCopy,
    // What its dir writes to the listing target (CommandTarget::listing) it keeps for the
    // program, which takes those bytes (takeListing) instead of reading the file back: what the
    // program works through is what the listing command wrote, whatever another user puts at the
    // name meanwhile.
    lendsItsListing,
};

// An interpreter may hold back what it writes to standard output; the console has that written
// before its own output (HeldOutput).
class InterpreterService : public HeldOutput {
public:
    virtual ~InterpreterService() = default;

    // Runs the command text (no longer than the host's interpreter takes: the caller has checked)
    // and waits for it. The answer's refusal is 0 when it ran, otherwise 2 (not found), 5 (not
    // runnable), 8 (not enough memory); its status is failed when the command failed.
    virtual host::InterpreterAnswer runCommand(std::string_view commandText, CommandTarget) = 0;
    virtual bool guarantees(InterpreterGuarantee) const = 0;
    // Writes what a copy of its own says once done, for a copy whose work the program did itself;
    // only where it guarantees lendsItsCopy.
    virtual void confirmCopyMadeInItsPlace() {}
    // Whether it lends its copies of the listed name `listedName` (the copy of it and the copy
    // onto its excerpt), where it guarantees lendsItsCopy: an interpreter in this process that
    // hands a command of another form to a child does not lend that command.
    virtual bool lendsCopyOf(std::string_view) const { return true; }
    // The bytes its last command wrote to the listing target, which holds exactly these bytes,
    // when that command was a listing that ran to its end; none otherwise (a refused or stopped
    // listing, another command since, a second call). Only where it guarantees lendsItsListing.
    virtual std::optional<std::string> takeListing() { return std::nullopt; }
    void writeHeldOutput() override {}
};

}  // namespace topscan
