// A scripted host for tests: it records what the program writes and starts, and answers what the
// test has set up, so that paths a modern machine never takes can be run.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/key_event_flags.h"
#include "support/fake_file_services.h"
#include "support/fake_machine.h"

namespace topscan::testing {

class FakeConsoleDevice final : public host::ConsoleDevice {
public:
    bool isTerminal(host::StandardHandle handle) override
    {
        return handle == host::StandardHandle::output ? outputIsTerminal : handle == host::StandardHandle::input && inputIsTerminal;
    }
    int terminalColumns() override { return columns; }
    int cursorColumnAtStart() override { return cursorColumn; }
    bool write(host::StandardHandle handle, std::string_view bytes) override
    {
        writes.emplace_back(handle, std::string(bytes));
        if (handle == host::StandardHandle::output)
            standardOutput += bytes;
        else if (handle == host::StandardHandle::printer)
            printer += bytes;
        else if (handle == host::StandardHandle::error)
            standardError += bytes;
        return !(handle == host::StandardHandle::printer && printerRefuses);
    }

    bool outputIsTerminal = false;
    bool inputIsTerminal = false;
    int columns = 0;
    int cursorColumn = 0;  // where the terminal's cursor stands at start; 0: not known
    bool printerRefuses = false;
    std::string standardOutput;
    std::string standardError;
    std::string printer;
    std::vector<std::pair<host::StandardHandle, std::string>> writes;
};

class FakeKeyboard final : public host::KeyboardDevice {
public:
    void takeOver(host::KeyEventFlags& hookFlags) override
    {
        flags = &hookFlags;
        installed = true;
        ++takeOvers;
    }
    void giveBack() override
    {
        installed = false;
        ++giveBacks;
    }
    // Each wait runs the next scripted step (which may set flags as a signal would) and reports
    // whether a key was typed; with nothing scripted, a typed key.
    bool waitForKeyWhilePaused() override
    {
        ++pauseWaits;
        if (whilePaused.empty())
            return true;
        auto step = std::move(whilePaused.front());
        whilePaused.pop_front();
        return step(*flags);
    }
    void discardTypeAhead() override { ++typeAheadDiscards; }
    void readOneKey() override { ++keysRead; }
    bool promptCanBeAnswered() override { return inForeground; }

    // As the hook does for each key combination.
    void pressBreak() { (flags->paused ? flags->pauseRequest : flags->breakRequest) = 1, flags->eventPending = 1; }
    void pressPause() { if (!flags->paused) flags->pauseRequest = 1; flags->eventPending = 1; }
    void pressEcho() { flags->echoRequest = 1, flags->eventPending = 1; }
    void requestEnd() { flags->endRequest = 1, flags->eventPending = 1; }

    host::KeyEventFlags* flags = nullptr;
    bool installed = false;
    int takeOvers = 0;
    int giveBacks = 0;
    int pauseWaits = 0;
    int typeAheadDiscards = 0;
    int keysRead = 0;
    bool inForeground = true;  // as a job of the terminal: a background job cannot be prompted
    std::deque<std::function<bool(host::KeyEventFlags&)>> whilePaused;
};

class FakeProgramStarter final : public host::ProgramStarter {
public:
    struct Started {
        std::string path;
        std::string commandTail;
    };

    host::InterpreterAnswer runInterpreter(const std::string& path, std::string_view commandTail) override
    {
        programs.push_back({path, std::string(commandTail)});
        if (whenCommandRuns)
            whenCommandRuns(commandTail.starts_with("/C ") ? std::string(commandTail.substr(3)) : std::string());
        return refusal != 0 ? host::InterpreterAnswer::refused(refusal) : host::InterpreterAnswer::ran(childStatus);
    }
    // POSIX's rules unless a test sets Windows' through `characters`.
    host::InterpreterCharacters interpreterCharacters() const override { return characters; }
    bool namesProgramInFull(std::string_view path) const override { return host::isSlashedFullPath(path); }

    std::uint16_t refusal = 0;
    host::CommandStatus childStatus = host::CommandStatus::succeeded;  // what every child reports
    std::vector<Started> programs;
    std::function<void(const std::string&)> whenCommandRuns;
    host::InterpreterCharacters characters = host::posixInterpreterCharacters;
};

// Permission bits as a test sets them, and what the program asked to change; like Windows, it
// keeps no bits unless a test says so.
class FakeFilePermissions final : public host::FilePermissions {
public:
    bool keepsPermissionBits() const override { return keeps; }
    std::optional<std::uint32_t> bitsOf(const std::string& name) override
    {
        const auto found = bits.find(name);
        return found == bits.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
    }
    bool narrowTo(const std::string& name, std::uint32_t allowed) override
    {
        changes.push_back({name, allowed, Change::narrowed});
        return !refuse;
    }
    bool setAsCopyOf(const std::string& name, std::uint32_t sourceBits) override
    {
        changes.push_back({name, sourceBits, Change::setAsCopy});
        return !refuse;
    }

    struct Change {
        enum Kind { narrowed, setAsCopy };
        std::string name;
        std::uint32_t bits;
        Kind kind;
        bool operator==(const Change&) const = default;
    };
    bool keeps = false;
    bool refuse = false;
    std::map<std::string, std::uint32_t> bits;
    std::vector<Change> changes;
};

class FakeHost final : public host::Host {
public:
    // The arguments joined with one blank, as a POSIX host hands them over.
    std::string rawCommandTail() override
    {
        std::string joined;
        for (const auto& argument : commandLine)
            joined += (&argument == &commandLine.front() ? "" : " ") + argument;
        return joined;
    }
    void walkEnvironment(const std::function<bool(std::string_view entry)>& visit) override
    {
        for (const std::string& entry : environmentEntries) {
            if (visit(entry))
                return;
        }
    }
    host::MachineServices& machine() override { return machineServices; }
    host::FileServices& files() override { return fileServices; }
    host::ConsoleDevice& console() override { return consoleDevice; }
    host::KeyboardDevice& keyboard() override { return keyboardDevice; }
    host::ProgramStarter& programs() override { return programStarter; }
    host::FilePermissions& permissions() override { return filePermissions; }
    host::SystemInterpreterWork* systemInterpreterWork() override { return interpreterWork; }

    std::vector<std::string> commandLine;
    std::vector<std::string> environmentEntries;
    FakeMachine machineServices;
    FakeFileServices fileServices;
    FakeConsoleDevice consoleDevice;
    FakeKeyboard keyboardDevice;
    FakeProgramStarter programStarter;
    FakeFilePermissions filePermissions;
    host::SystemInterpreterWork* interpreterWork = nullptr;  // none: the system's interpreter is a child
};

}  // namespace topscan::testing
