#include "host/host-win32.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "base/ascii_case.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

Win32Host::Win32Host()
{
    // The program writes its bytes through Windows directly; should anything use the C runtime's
    // standard streams, they must not turn line ends into CR CR LF either.
    for (int descriptor : {0, 1, 2})
        ::_setmode(descriptor, _O_BINARY);
}

std::wstring_view commandLineAfterProgramName(std::wstring_view commandLine)
{
    std::size_t end = 0;
    if (!commandLine.empty() && commandLine.front() == L'"') {
        end = commandLine.find(L'"', 1);
        end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
    } else {
        end = commandLine.find_first_of(L" \t");
        if (end == std::wstring_view::npos)
            end = commandLine.size();
    }
    return commandLine.substr(end);
}

std::string Win32Host::rawCommandTail()
{
    return fromWide(commandLineAfterProgramName(::GetCommandLineW()));
}

bool Win32Host::commandTailHeldExactly()
{
    return exactlyFromWide(commandLineAfterProgramName(::GetCommandLineW())).has_value();
}

std::string dosEnvironmentEntry(std::string entry)
{
    const std::size_t nameEnd = entry.find('=');
    for (std::size_t at = 0; at < nameEnd && at < entry.size(); ++at)
        entry[at] = base::asciiUpperCase(entry[at]);
    return entry;
}

void Win32Host::walkEnvironment(const std::function<bool(std::string_view entry)>& visit)
{
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block == nullptr)
        return;
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        // Entries that begin with "=" keep the current directory of each drive for cmd.exe;
        // DOS had no such entries.
        if (*entry != L'=' && visit(dosEnvironmentEntry(fromWide(entry))))
            break;
    }
    ::FreeEnvironmentStringsW(block);
}

}  // namespace topscan::host
