// The interpreter bundled with TopScan as the run's interpreter service: its commands run in this
// process, in one session that lasts as long as the run, with the break key turned into the
// interpreter's flag while a command runs. It stands beside the program's entry because it joins
// two sides that know nothing of each other, the run's services and the interpreter.
#pragma once

#include <utility>

#include "host/signals_around_command-posix.h"
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/session.h"
#include "system/interpreter_service.h"

namespace topscan {

class BundledInterpreter final : public InterpreterService {
public:
    // Its confirmations on standard output are held and written in blocks (see shell/output.h).
    BundledInterpreter() { session_.output.holdStandardOutputLines(); }

    host::InterpreterAnswer runCommand(std::string_view commandText, CommandTarget target) override
    {
        host::SignalsAroundCommandInProcess signals(shell::interruptionRequested);
        const int status = shell::runCommandText(session_, commandText, target);
        return host::InterpreterAnswer::ran(status == 0 ? host::CommandStatus::succeeded : host::CommandStatus::failed);
    }
    // Its dir lists files only and each entry once and keeps what it listed, its copy removes a
    // scratch target it could not fill, and both run in this process.
    bool guarantees(InterpreterGuarantee) const override { return true; }
    // Its copy's confirmation, held with the others.
    void confirmCopyMadeInItsPlace() override { session_.output.writeTextLine(1, shell::texts::filesCopied); }
    std::optional<std::string> takeListing() override { return std::exchange(session_.keptListing, std::nullopt); }
    void writeHeldOutput() override { session_.output.writeHeldLines(); }

private:
    shell::Session session_;
};

}  // namespace topscan
