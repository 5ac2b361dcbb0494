// The real platform: POSIX file services, the terminal and standard handles, signals for keys,
// and child processes for a named command interpreter.
#pragma once

#include "host/console_device-posix.h"
#include "host/directory_files-posix.h"
#include "host/file_permissions-posix.h"
#include "host/file_services-posix.h"
#include "host/keyboard-posix.h"
#include "host/modern_machine.h"
#include "host/program_starter-posix.h"

namespace topscan::host {

// Holds the POSIX services as members and lends them out by reference, so what a caller obtains is
// valid only while this object lives. Constructing it also changes signal handling for the whole
// process.
class PosixHost final : public Host {
public:
    PosixHost(int argc, char** argv);
    PosixHost(const PosixHost&) = delete;
    PosixHost& operator=(const PosixHost&) = delete;

    // Argument boundaries are lost: one quoted argument "a b" and two arguments "a" and "b" give
    // the same tail.
    std::string rawCommandTail() override;
    void walkEnvironment(const std::function<bool(std::string_view entry)>& visit) override;
    MachineServices& machine() override { return machine_; }
    FileServices& files() override { return files_; }
    ConsoleDevice& console() override { return console_; }
    KeyboardDevice& keyboard() override { return keyboard_; }
    ProgramStarter& programs() override { return programs_; }
    // Not null here, unlike the default in Host.
    DirectoryFiles* directoryFiles() override { return &directoryFiles_; }
    FilePermissions& permissions() override { return permissions_; }

private:
    // Copied from argv without the program name: argc 3 keeps two entries, argc 0 an empty range.
    std::vector<std::string> arguments_;
    ModernMachine machine_;
    PosixFileServices files_;
    PosixConsoleDevice console_;
    PosixKeyboard keyboard_;
    PosixProgramStarter programs_;
    PosixDirectoryFiles directoryFiles_;
    PosixFilePermissions permissions_;
};

}  // namespace topscan::host
