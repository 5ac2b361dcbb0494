// The program's life from entry to exit code: start-up, the main program, and the one end
// sequence that every ending runs. The system layer also runs the commands: through an
// interpreter service (interpreter_service.h), a child started by the host or the interpreter
// that the program's entry hands in (the bundled one), asked by name for what it guarantees.
#pragma once

#include <functional>

#include "host/host.h"
#include "system/run.h"

namespace topscan {

using MainProgram = std::function<void(Run&)>;

// Start-up, the main program and the end sequence: the whole run. Returns the exit code.
// `bundledInterpreter` is the interpreter the program brings along, where it has one (see Run).
int runFromStartToExit(host::Host&, const MainProgram&, InterpreterService* bundledInterpreter = nullptr);

}  // namespace topscan
