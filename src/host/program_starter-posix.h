// Starting the command interpreter on a POSIX host: a named program as a child process (no system
// shell in between), or the bundled interpreter inside this process.
#pragma once

#include "host/host.h"

#include <atomic>
#include <string_view>

namespace topscan::host {

// The bundled interpreter's entry; passed in so that the host layer does not depend on it.
using BundledInterpreter = int (*)(std::string_view commandText);

class PosixProgramStarter : public ProgramStarter {
public:
    // `interruptionFlag` is the flag that the bundled interpreter's commands watch for the break
    // key; it is set when SIGINT arrives while the interpreter runs.
    PosixProgramStarter(BundledInterpreter interpreter, std::atomic<bool>& interruptionFlag);

    std::uint16_t runChildProgram(const std::string& path, const std::vector<std::string>& arguments) override;
    int runBundledInterpreter(std::string_view commandText) override;

private:
    BundledInterpreter interpreter_;
    std::atomic<bool>& interruptionFlag_;
};

}  // namespace topscan::host
