// The work of the system's own command interpreter that a host can do itself, in this process:
// the bare listing of a pattern and the copy of one file onto another, with that interpreter's
// rules. Starting an interpreter costs more than the work of one of these commands; where the
// run's interpreter is the system's own, the run hands these two commands here instead.
#pragma once

#include <string>
#include <string_view>

#include "base/command_target.h"
#include "host/call_result.h"

namespace topscan::host {

enum class ListingOutcome { listed, nothingFound };
// What became of a scratch file to be removed: another process holding it is told from any other
// refusal, as the program's own removal of it tells them (failure 70 and 75).
enum class ScratchRemoval { removed, missing, heldByAnother, refused };

class SystemInterpreterWork {
public:
    virtual ~SystemInterpreterWork() = default;

    // Whether `path` (a full path, as COMSPEC holds it) names the system's own interpreter.
    virtual bool isSystemInterpreter(std::string_view path) const = 0;
    // Appends the bare names the interpreter's "dir /b" lists for one pattern (a name, a pattern
    // or a directory, whose files it then lists), each followed by CR LF, in the order the file
    // system gives them: files and directories, hidden and system ones left out.
    virtual ListingOutcome listFiles(std::string_view pattern, std::string& listing) = 0;
    // Writes `bytes` as the whole of the file `name`, as a redirection of standard output does.
    virtual Outcome writeWholeFile(std::string_view name, std::string_view bytes) = 0;
    // Copies `source` onto `target` as the interpreter's copy does: the source's time and
    // attributes kept, a read-only or hidden target refused. A scratch target of the program's
    // own is written over whatever it carries, never through a second name, and never keeps the
    // read-only attribute; the caller removes it after a copy that failed.
    virtual Outcome copyFile(std::string_view source, std::string_view target, base::CommandTarget) = 0;
    // Removes the file `name`, the read-only attribute of a scratch file of the program's own
    // notwithstanding.
    virtual ScratchRemoval removeScratchFile(std::string_view name) = 0;
    // The system's own text for an error number of a failed call, without its line end.
    virtual std::string errorText(int code) const = 0;
};

}  // namespace topscan::host
