// Starting the command interpreter on a POSIX host: a named program as a child process, with no
// system shell in between.
#pragma once

#include "host/host.h"

#include <string>
#include <vector>

namespace topscan::host {

class PosixProgramStarter final : public ProgramStarter {
public:
    // The interpreter gets "/C" and the command text as two arguments, as a POSIX shell's "-c".
    InterpreterAnswer runInterpreter(const std::string& path, std::string_view commandTail) override;
    // The bundled interpreter's rules, which a program that COMSPEC names is taken to follow too:
    // it gets the text as one argument, with no system shell in between.
    InterpreterCharacters interpreterCharacters() const override { return posixInterpreterCharacters; }
    bool namesProgramInFull(std::string_view path) const override { return isSlashedFullPath(path); }

    // Runs the program at `path` as a child with `arguments` and waits for it; answers as
    // runInterpreter does.
    InterpreterAnswer runChildProgram(const std::string& path, const std::vector<std::string>& arguments);
};

}  // namespace topscan::host
