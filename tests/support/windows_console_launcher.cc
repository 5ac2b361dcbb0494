// Starts a program in a console of a chosen output code page, as a user does after "chcp": the
// launcher runs in a console of its own (its starter gives it one), sets the console's code pages
// and starts the program in it with a command line taken exactly as it was given, then exits with
// the program's exit code.
//
//     console_launcher.exe CODEPAGE "PROGRAM" TAIL
//
// Everything after CODEPAGE and its blank is the program's command line, character for character.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain()
{
    std::wstring line = ::GetCommandLineW();
    // The launcher's own name, quoted or not, then the code page.
    std::size_t at = 0;
    if (!line.empty() && line[0] == L'"')
        at = line.find(L'"', 1) + 1;
    else
        at = line.find(L' ');
    at = line.find_first_not_of(L' ', at);
    const std::size_t pageEnd = line.find(L' ', at);
    if (at == std::wstring::npos || pageEnd == std::wstring::npos)
        return 120;
    const UINT page = static_cast<UINT>(std::wcstoul(line.substr(at, pageEnd - at).c_str(), nullptr, 10));
    std::wstring commandLine = line.substr(pageEnd + 1);
    if (commandLine.empty() || commandLine[0] != L'"')
        return 121;
    const std::wstring program = commandLine.substr(1, commandLine.find(L'"', 1) - 1);
    if (page != 0 && (!::SetConsoleOutputCP(page) || !::SetConsoleCP(page)))
        return 122;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process))
        return 123;
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 124;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
