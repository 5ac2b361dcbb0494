#include "host/program_starter-win32.h"

#include <algorithm>
#include <cwctype>
#include <optional>
#include <windows.h>

#include "host/system_calls-win32.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

namespace {

constexpr std::wstring_view copyWithoutAsking = L"COPYCMD=/Y";

// Names compare without regard to case, in the order Windows sorts an environment block.
std::wstring upperName(std::wstring_view entry)
{
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    for (auto& c : name)
        c = static_cast<wchar_t>(std::towupper(c));
    return name;
}

std::uint16_t refusalFor(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return refusal::fileNotFound;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return refusal::notEnoughMemory;
    default:
        return refusal::accessDenied;
    }
}

std::wstring ownEnvironmentBlock()
{
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block == nullptr)
        return std::wstring(2, L'\0');
    const wchar_t* end = block;
    while (*end != L'\0')
        end += std::wcslen(end) + 1;
    std::wstring copy(block, static_cast<std::size_t>(end - block) + 1);
    ::FreeEnvironmentStringsW(block);
    return copy;
}

// The standard handles of a program started without a console of its own, inheritable copies of
// ours. Windows hands those over by itself only to a child that shares our console.
class HandedStandardHandles {
public:
    HandedStandardHandles()
    {
        const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (std::size_t at = 0; at < 3; ++at) {
            HANDLE own = ::GetStdHandle(which[at]);
            if (own == nullptr || own == INVALID_HANDLE_VALUE
                || !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &handles_[at], 0, TRUE,
                                      DUPLICATE_SAME_ACCESS))
                handles_[at] = nullptr;
        }
    }
    ~HandedStandardHandles()
    {
        for (HANDLE handle : handles_) {
            if (handle != nullptr)
                ::CloseHandle(handle);
        }
    }
    HandedStandardHandles(const HandedStandardHandles&) = delete;
    HandedStandardHandles& operator=(const HandedStandardHandles&) = delete;

    void handTo(STARTUPINFOW& startup) const
    {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdInput = handles_[0];
        startup.hStdOutput = handles_[1];
        startup.hStdError = handles_[2];
    }

private:
    HANDLE handles_[3] = {};
};

}  // namespace

std::string commandLineFor(const std::string& path, std::string_view commandTail)
{
    std::string line = "\"" + path + "\"";
    if (!commandTail.empty())
        line += " " + std::string(commandTail);
    return line;
}

std::wstring childEnvironment(std::wstring_view ownBlock)
{
    std::vector<std::wstring_view> entries;
    for (std::size_t at = 0; at < ownBlock.size() && ownBlock[at] != L'\0';) {
        const std::size_t end = ownBlock.find(L'\0', at);
        entries.push_back(ownBlock.substr(at, end - at));
        at = end + 1;
    }
    const std::wstring copyName = upperName(copyWithoutAsking);
    const bool copySet = std::any_of(entries.begin(), entries.end(),
                                     [&](std::wstring_view entry) { return upperName(entry) == copyName; });
    if (!copySet) {
        // The hidden "=C:" entries sort before all others and are left where they are.
        auto place = std::find_if(entries.begin(), entries.end(), [&](std::wstring_view entry) {
            return !entry.starts_with(L"=") && upperName(entry) > copyName;
        });
        entries.insert(place, copyWithoutAsking);
    }
    std::wstring block;
    for (const auto entry : entries) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

InterpreterAnswer Win32ProgramStarter::runInterpreter(const std::string& path, std::string_view commandTail)
{
    const std::wstring application = toWide(path);
    std::wstring commandLine = toWide(commandLineFor(path, commandTail));
    std::wstring environment = childEnvironment(ownEnvironmentBlock());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A program without a console starts its interpreter without one too, rather than in a console
    // window of its own that Windows would open for it: cmd then writes its listing in the ANSI code
    // page, the one the program reads names in without a console.
    DWORD creation = CREATE_UNICODE_ENVIRONMENT;
    std::optional<HandedStandardHandles> handed;
    if (!hasConsole()) {
        creation |= DETACHED_PROCESS;
        handed.emplace();
        handed->handTo(startup);
    }
    PROCESS_INFORMATION process{};
    // Handles are inherited so that the interpreter writes to the program's standard output;
    // the program's own files are opened not inheritable. Ctrl+C and Ctrl+Break reach the child
    // through the console, which stops the command, and the program's key hook, which stays
    // installed and records the break for the next statement check.
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          creation, environment.data(), nullptr, &startup, &process)) {
        const CallError error = win32::lastError("CreateProcessW");
        return InterpreterAnswer::refused(refusalFor(static_cast<DWORD>(error.code)), error);
    }
    ::CloseHandle(process.hThread);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    const bool exitCodeKnown = ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hProcess);
    return InterpreterAnswer::ran(exitCodeKnown && exitCode != 0 ? CommandStatus::failed : CommandStatus::succeeded);
}

}  // namespace topscan::host
