// The real platform: POSIX file services, the terminal and standard handles, signals for keys,
// and child processes for a named command interpreter.
#pragma once

#include <atomic>

#include "host/console_device-posix.h"
#include "host/file_permissions-posix.h"
#include "host/file_services-posix.h"
#include "host/keyboard-posix.h"
#include "host/modern_machine.h"
#include "host/program_starter-posix.h"

namespace topscan::host {

class PosixHost final : public Host {
public:
    // `writeHeldOutput` writes what the bundled interpreter holds for standard output: before the
    // program's own console output, before a child starts, and when the host goes at the end.
    PosixHost(int argc, char** argv, BundledInterpreter bundledInterpreter,
              std::atomic<bool>& interpreterInterrupted, HeldOutputWriter writeHeldOutput = nullptr);
    ~PosixHost() override;
    PosixHost(const PosixHost&) = delete;
    PosixHost& operator=(const PosixHost&) = delete;

    std::string rawCommandTail() override;
    std::vector<std::string> environment() override;
    void walkEnvironment(const std::function<bool(std::string_view entry)>& visit) override;
    MachineServices& machine() override { return machine_; }
    FileServices& files() override { return files_; }
    ConsoleDevice& console() override { return console_; }
    KeyboardDevice& keyboard() override { return keyboard_; }
    ProgramStarter& programs() override { return programs_; }
    FilePermissions& permissions() override { return permissions_; }

private:
    std::vector<std::string> arguments_;
    ModernMachine machine_;
    PosixFileServices files_;
    PosixConsoleDevice console_;
    PosixKeyboard keyboard_;
    PosixProgramStarter programs_;
    PosixFilePermissions permissions_;
    HeldOutputWriter writeHeldOutput_;
};

}  // namespace topscan::host
