// The real cmd.exe as TopScan's interpreter: a copy of the system's cmd.exe outside the system
// directory, named by its full path in COMSPEC, is started as a child for every command, where
// the system's own path has the listing and copies done in process.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/windows_scratch_directory.h"

namespace topscan::testing {

// The copy, made once in the temporary directory and left there for later runs.
inline std::wstring realCmdCopy()
{
    wchar_t system[MAX_PATH + 1];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH + 1);
    const std::wstring copy = ScratchDirectory::temporaryDirectory() + L"topscan-real-cmd.exe";
    if (::GetFileAttributesW(copy.c_str()) == INVALID_FILE_ATTRIBUTES
        && !::CopyFileW((std::wstring(system, length) + L"\\cmd.exe").c_str(), copy.c_str(), TRUE)
        && ::GetLastError() != ERROR_FILE_EXISTS)
        throw std::runtime_error("cannot copy cmd.exe");
    return copy;
}

// Whether this run of the suite has every command started in the copy (TOPSCAN_WINDOWS_REAL_CMD
// set): the cases that concern the work done in process skip then.
inline bool everyCommandInRealCmd()
{
    const char* asked = std::getenv("TOPSCAN_WINDOWS_REAL_CMD");
    return asked != nullptr && *asked != '\0';
}

// While it lives, the programs the test starts get COMSPEC naming the copy.
class RealCmdForChildren {
public:
    RealCmdForChildren()
    {
        wchar_t own[MAX_PATH + 1];
        const DWORD length = ::GetEnvironmentVariableW(L"COMSPEC", own, MAX_PATH + 1);
        saved_.assign(own, length <= MAX_PATH ? length : 0);
        ::SetEnvironmentVariableW(L"COMSPEC", realCmdCopy().c_str());
    }
    ~RealCmdForChildren() { ::SetEnvironmentVariableW(L"COMSPEC", saved_.empty() ? nullptr : saved_.c_str()); }
    RealCmdForChildren(const RealCmdForChildren&) = delete;
    RealCmdForChildren& operator=(const RealCmdForChildren&) = delete;

private:
    std::wstring saved_;
};

}  // namespace topscan::testing
