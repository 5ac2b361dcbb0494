#include "system/child_interpreter.h"

namespace topscan {

// A scratch target is treated as any other: the child knows nothing of it.
host::InterpreterAnswer ChildInterpreter::runCommand(std::string_view commandText, CommandTarget)
{
    // The child writes to standard output too: whatever is held for it goes out first.
    console_.writeHeldOutput();
    const std::string commandTail = commandText.empty() ? std::string() : "/C " + std::string(commandText);
    return programs_.runInterpreter(path_, commandTail);
}

}  // namespace topscan
