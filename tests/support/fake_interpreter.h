// A scripted interpreter for tests, standing in for the bundled one: it records each command and
// what it was told of the target, answers with a chosen status, gives the guarantees a test
// chooses, and holds output that it writes to a console device only when asked to.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "system/interpreter_service.h"

namespace topscan::testing {

class FakeInterpreter final : public InterpreterService {
public:
    host::InterpreterAnswer runCommand(std::string_view commandText, CommandTarget target) override
    {
        commands.emplace_back(commandText);
        targets.push_back(target);
        if (whenCommandRuns)
            whenCommandRuns(std::string(commandText));
        return host::InterpreterAnswer::ran(status);
    }
    bool guarantees(InterpreterGuarantee guarantee) const override
    {
        return std::find(given.begin(), given.end(), guarantee) != given.end();
    }
    void writeHeldOutput() override
    {
        ++heldOutputWrites;
        if (device != nullptr && !held.empty())
            device->write(host::StandardHandle::output, held);
        held.clear();
    }

    std::vector<std::string> commands;
    std::vector<CommandTarget> targets;  // what each command was told of its target
    host::CommandStatus status = host::CommandStatus::succeeded;
    // What the bundled interpreter guarantees unless a test says otherwise: everything.
    std::vector<InterpreterGuarantee> given = {
        InterpreterGuarantee::runsInThisProcess, InterpreterGuarantee::listsFilesOnly,
        InterpreterGuarantee::listsEachEntryOnce, InterpreterGuarantee::removesFailedScratchCopy};
    std::function<void(const std::string&)> whenCommandRuns;
    // Output held back for standard output, written to `device` when the console asks.
    std::string held;
    host::ConsoleDevice* device = nullptr;
    int heldOutputWrites = 0;
};

}  // namespace topscan::testing
