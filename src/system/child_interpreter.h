// A command interpreter that runs as a child process: the program named by COMSPEC, or DOS's
// fixed path where no interpreter is bundled. It is handed "/C", a blank and the command text,
// as DOS put them in its command tail, and guarantees nothing about its commands.
#pragma once

#include <string>

#include "system/interpreter_service.h"

namespace topscan {

// Where DOS looks for the interpreter when COMSPEC names none: the root of the current drive.
inline constexpr std::string_view fixedInterpreterPath = "\\COMMAND.COM";

class ChildInterpreter final : public InterpreterService {
public:
    ChildInterpreter(host::ProgramStarter& programs, Console& console, std::string path)
        : programs_(programs), console_(console), path_(std::move(path))
    {
    }

    host::InterpreterAnswer runCommand(std::string_view commandText, CommandTarget) override;
    bool guarantees(InterpreterGuarantee) const override { return false; }

private:
    host::ProgramStarter& programs_;
    Console& console_;
    std::string path_;
};

}  // namespace topscan
