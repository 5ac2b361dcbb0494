// Starting the command interpreter on Windows: CreateProcessW with the command line that DOS
// would have put in the interpreter's command tail, waited for until it ends.
#pragma once

#include "host/host.h"

namespace topscan::host {

class Win32ProgramStarter final : public ProgramStarter {
public:
    // The command line is the quoted path, a blank and the command tail as it stands: nothing in
    // the command text is quoted or escaped, so its own quotes reach the interpreter.
    InterpreterAnswer runInterpreter(const std::string& path, std::string_view commandTail) override;
    InterpreterCharacters interpreterCharacters() const override { return windowsInterpreterCharacters; }
    bool namesProgramInFull(std::string_view path) const override { return isDrivePrefixedFullPath(path); }
};

// The command line for the interpreter at `path` with `commandTail` (OEM code page bytes).
std::string commandLineFor(const std::string& path, std::string_view commandTail);

// The environment block a child gets: ours, with COPYCMD=/Y added unless COPYCMD is set, so that a
// copy onto an existing file does not stop to ask. Entries stay sorted by name, as Windows wants.
std::wstring childEnvironment(std::wstring_view ownBlock);

}  // namespace topscan::host
