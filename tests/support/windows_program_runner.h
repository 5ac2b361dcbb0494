// Runs a built program the way a cmd prompt starts it: one raw command line, the program's name
// quoted, the rest as typed. Standard output goes to a file outside the directory the program
// works in and comes back as bytes; standard input and standard error are the NUL device.
#pragma once

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/windows_scratch_directory.h"

namespace topscan::testing {

struct ProgramRun {
    DWORD exitCode = 0;
    std::string standardOutput;
    std::string standardError;  // where cmd reports a copy it cannot make
};

// A path of the build (as CMake wrote it) as Windows names it; under Wine "/" is drive Z:.
inline std::wstring buildPath(std::string_view path)
{
    std::string windows = path.starts_with("/") ? "Z:" + std::string(path) : std::string(path);
    for (char& c : windows) {
        if (c == '/')
            c = '\\';
    }
    return wideOem(windows);
}

// The environment block of the test with the entries named in `without` left out (names compared
// without regard to case) and `extra` entries added.
inline std::wstring environmentBlock(const std::vector<std::wstring>& without, const std::vector<std::wstring>& extra = {})
{
    std::wstring block;
    wchar_t* own = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        bool dropped = false;
        for (const auto& name : without) {
            if (text.size() > name.size() && text[name.size()] == L'='
                && ::CompareStringOrdinal(text.data(), static_cast<int>(name.size()), name.data(),
                                          static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
                dropped = true;
        }
        if (!dropped) {
            block += text;
            block += L'\0';
        }
    }
    ::FreeEnvironmentStringsW(own);
    for (const auto& entry : extra) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

inline HANDLE inheritableFile(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open a standard handle for the program");
    return file;
}

// Runs `application` with `commandLine`, exactly as given, in `directory`, with the process
// creation flags `creation` (a console of its own, none, or the test's). Standard output goes to
// a file beside the directory, or to `outputFile`, a file of the directory's own, which stays.
inline ProgramRun runCommandLineIn(const ScratchDirectory& directory, const std::wstring& application,
                                   std::wstring commandLine, const std::optional<std::wstring>& environment,
                                   DWORD creation, const std::optional<std::string>& outputFile = std::nullopt)
{
    const std::wstring outputPath = outputFile ? directory.pathOf(*outputFile) : directory.path() + L".stdout";
    HANDLE output = inheritableFile(outputPath, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    const std::wstring errorPath = directory.path() + L".stderr";
    HANDLE error = inheritableFile(errorPath, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE nothing = inheritableFile(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    std::wstring block = environment.value_or(L"");
    const BOOL started = ::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_UNICODE_ENVIRONMENT | creation, environment ? block.data() : nullptr,
                                          directory.path().c_str(), &startup, &process);
    ::CloseHandle(nothing);
    if (!started) {
        ::CloseHandle(output);
        ::CloseHandle(error);
        throw std::runtime_error("cannot start the program: error " + std::to_string(::GetLastError()));
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ProgramRun run;
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hProcess);

    const auto readBack = [&](HANDLE file, const std::wstring& path) {
        std::string bytes;
        LARGE_INTEGER start{};
        ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
            bytes.append(buffer, count);
        ::CloseHandle(file);
        if (path != outputPath || !outputFile)
            ::DeleteFileW(path.c_str());
        return bytes;
    };
    run.standardOutput = readBack(output, outputPath);
    run.standardError = readBack(error, errorPath);
    return run;
}

inline std::wstring commandLineOf(const std::wstring& program, std::wstring_view tail)
{
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!tail.empty())
        commandLine += L" " + std::wstring(tail);
    return commandLine;
}

// Runs `program` with the command line `"<program>" <tail>` (the tail in OEM bytes, as typed) in
// `directory`, sharing the test's console, if it has one.
inline ProgramRun runProgramIn(const ScratchDirectory& directory, const std::wstring& program, std::string_view tail,
                               const std::optional<std::wstring>& environment = std::nullopt)
{
    return runCommandLineIn(directory, program, commandLineOf(program, wideOem(tail)), environment, 0);
}

// The same with standard output going to the file `outputFile` of the directory, which stays.
inline ProgramRun runProgramWithOutputIn(const ScratchDirectory& directory, const std::wstring& program,
                                         std::string_view tail, const std::string& outputFile,
                                         const std::optional<std::wstring>& environment = std::nullopt)
{
    return runCommandLineIn(directory, program, commandLineOf(program, wideOem(tail)), environment, 0, outputFile);
}

// The same with no console at all, as a service or a program started from a window runs.
inline ProgramRun runWithoutConsole(const ScratchDirectory& directory, const std::wstring& program,
                                    std::wstring_view tail)
{
    return runCommandLineIn(directory, program, commandLineOf(program, tail), std::nullopt, DETACHED_PROCESS);
}

// The same in a console of its own (no window), whose code pages are `codePage`, as after
// "chcp CODEPAGE".
inline ProgramRun runInConsole(const ScratchDirectory& directory, unsigned codePage, const std::wstring& program,
                               std::wstring_view tail)
{
    const std::wstring launcher = buildPath(TOPSCAN_CONSOLE_LAUNCHER);
    const std::wstring commandLine =
        L"\"" + launcher + L"\" " + std::to_wstring(codePage) + L" " + commandLineOf(program, tail);
    return runCommandLineIn(directory, launcher, commandLine, std::nullopt, CREATE_NO_WINDOW);
}

}  // namespace topscan::testing
