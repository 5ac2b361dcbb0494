// Everything that lives for one run of the program: the host, the console, the file table, the
// key state, and where in the main program the run stands.
#pragma once

#include "files/file_table.h"
#include "host/host.h"
#include "report/console.h"
#include "report/failure.h"
#include "report/failure_report.h"
#include "report/program_location.h"
#include "system/child_interpreter.h"
#include "system/interpreter_service.h"
#include "system/statement_check.h"
#include "system/system_interpreter_in_process.h"
#include "text/text_scratch.h"

#include <optional>

namespace topscan {

// Whether every command of the interpreter did its work. One that reported a failure leaves the
// result incomplete, and a normal end says so in its exit code.
enum class CommandResults { allSucceeded, someFailed };

// The interpreter the run's commands go to, chosen at its first command and kept: the one COMSPEC
// names (nothing in the program changes its environment), else the bundled one, else DOS's fixed
// path. Where COMSPEC names the system's own interpreter and the host can do its listing and
// copies, the host does them in this process.
struct InterpreterChoice {
    InterpreterService* bundled = nullptr;  // none where the program bundles no interpreter
    std::optional<ChildInterpreter> child;
    // The system's own interpreter, its listing and copies done in this process.
    std::optional<SystemInterpreterInProcess> systemInProcess;
    InterpreterService* chosen = nullptr;  // none until the first command
};

class Run {
public:
    // `bundledInterpreter`, where the program has one, runs the commands unless COMSPEC names
    // another interpreter.
    explicit Run(host::Host& platform, InterpreterService* bundledInterpreter = nullptr)
        : host(platform),
          console(platform.console()),
          messages(console),
          files(platform.files(), platform.machine()),
          statementCheck(platform.keyboard(), console, messages)
    {
        interpreter.bundled = bundledInterpreter;
        if (bundledInterpreter != nullptr)
            console.takeHeldOutputFrom(*bundledInterpreter);
    }

    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Called before every statement of the main program: the place a failure report names, then
    // the statement check.
    void beforeStatement(ProgramLocation where)
    {
        location = where;
        statementCheck();
    }

    host::Host& host;
    Console console;
    MessageWriter messages;
    FileTable files;
    StatementCheck statementCheck;
    ProgramLocation location;
    FailureCode lastFailure = 0;
    CommandResults commandResults = CommandResults::allSucceeded;
    InterpreterChoice interpreter;
    TextScratch textScratch;
};

}  // namespace topscan
