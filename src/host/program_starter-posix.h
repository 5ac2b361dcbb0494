// Starting the command interpreter on a POSIX host: a named program as a child process (no system
// shell in between), or the bundled interpreter inside this process.
#pragma once

#include "host/host.h"

#include <atomic>
#include <string_view>

namespace topscan::host {

// The bundled interpreter's entry; passed in so that the host layer does not depend on it.
using BundledInterpreter = int (*)(std::string_view commandText, CommandTarget);
// Writes what the bundled interpreter holds for standard output; called before a child, which
// writes there too, starts.
using HeldOutputWriter = void (*)();

class PosixProgramStarter : public ProgramStarter {
public:
    // `interruptionFlag` is the flag that the bundled interpreter's commands watch for the break
    // key; it is set when SIGINT arrives while the interpreter runs.
    PosixProgramStarter(BundledInterpreter interpreter, std::atomic<bool>& interruptionFlag,
                        HeldOutputWriter writeHeldOutput = nullptr);

    // The interpreter gets "/C" and the command text as two arguments, as a POSIX shell's "-c".
    InterpreterAnswer runInterpreter(const std::string& path, std::string_view commandTail) override;
    InterpreterAnswer runBundledInterpreter(std::string_view commandText, CommandTarget) override;
    bool bundledInterpreterRunsInProcess() const override { return true; }
    // The bundled interpreter's rules, which a program that COMSPEC names is taken to follow too:
    // it gets the text as one argument, with no system shell in between.
    InterpreterCharacters interpreterCharacters() const override { return posixInterpreterCharacters; }
    bool namesProgramInFull(std::string_view path) const override { return isSlashedFullPath(path); }

    // Runs the program at `path` as a child with `arguments` and waits for it; answers as
    // runInterpreter does.
    InterpreterAnswer runChildProgram(const std::string& path, const std::vector<std::string>& arguments);

private:
    BundledInterpreter interpreter_;
    HeldOutputWriter writeHeldOutput_;
    std::atomic<bool>& interruptionFlag_;
};

}  // namespace topscan::host
