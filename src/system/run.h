// Everything that lives for one run of the program: the host, the console, the file table, the
// key state, and where in the main program the run stands.
#pragma once

#include "files/file_table.h"
#include "host/host.h"
#include "report/console.h"
#include "report/failure.h"
#include "report/failure_report.h"
#include "report/program_location.h"
#include "system/statement_check.h"

#include <optional>
#include <string>

namespace topscan {

// Whether every command of the interpreter did its work. One that reported a failure leaves the
// result incomplete, and a normal end says so in its exit code.
enum class CommandResults { allSucceeded, someFailed };

// The interpreter that COMSPEC names, looked up at the run's first command and kept: nothing in
// the program changes its environment.
struct InterpreterChoice {
    bool lookedUp = false;
    std::optional<std::string> path;  // none: the bundled interpreter
};

class Run {
public:
    explicit Run(host::Host& platform)
        : host(platform),
          console(platform.console()),
          messages(console),
          files(platform.files(), platform.machine()),
          statementCheck(platform.keyboard(), console, messages)
    {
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
};

}  // namespace topscan
