// The Windows platform: file services on the Win32 API, the console and standard handles, the
// console control handler for keys, and cmd.exe (or whatever COMSPEC names) as a child process.
#pragma once

#include "host/console_device-win32.h"
#include "host/directory_files-win32.h"
#include "host/file_services-win32.h"
#include "host/keyboard-win32.h"
#include "host/modern_machine.h"
#include "host/program_starter-win32.h"
#include "host/system_interpreter_work-win32.h"

namespace topscan::host {

class Win32Host final : public Host {
public:
    Win32Host();

    // The command line after the program's name, in the code page of names, as DOS handed it
    // over.
    std::string rawCommandTail() override;
    bool commandTailHeldExactly() override;
    // Names upper-cased, as DOS kept them ("ComSpec" is seen as "COMSPEC").
    void walkEnvironment(const std::function<bool(std::string_view entry)>& visit) override;
    MachineServices& machine() override { return machine_; }
    FileServices& files() override { return files_; }
    ConsoleDevice& console() override { return console_; }
    KeyboardDevice& keyboard() override { return keyboard_; }
    // New files inherit the access rights of their directory, as Windows gives them.
    FilePermissions& permissions() override { return permissions_; }
    ProgramStarter& programs() override { return programs_; }
    SystemInterpreterWork* systemInterpreterWork() override { return &interpreterWork_; }
    DirectoryFiles* directoryFiles() override { return &directoryFiles_; }

private:
    ModernMachine machine_;
    // Asked once: the console's code page is the one cmd writes in for the whole run (nothing
    // the run does changes it), and on a console each question is a request to it.
    const CodePage namesCodePage_ = namesCodePage();
    DirectoryNameIndex names_;
    Win32FileServices files_{&names_, namesCodePage_};
    Win32ConsoleDevice console_;
    Win32Keyboard keyboard_;
    Win32ProgramStarter programs_;
    NoFilePermissions permissions_;
    Win32SystemInterpreterWork interpreterWork_{&names_, namesCodePage_};
    Win32DirectoryFiles directoryFiles_{&names_, namesCodePage_};
};

// The part of a Windows command line after the program's name, as the C runtime finds that name:
// up to the closing quote when it begins with one, else up to the first blank or tab.
std::wstring_view commandLineAfterProgramName(std::wstring_view commandLine);

// An environment entry as DOS showed it: the name upper-cased (ASCII letters), the value as is.
std::string dosEnvironmentEntry(std::string entry);

}  // namespace topscan::host
