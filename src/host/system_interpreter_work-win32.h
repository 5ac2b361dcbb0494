// cmd.exe's listing and copies done in this process: the Windows file search for "dir /b",
// CopyFileW for "copy", both of which carry cmd.exe's own rules (short names matched, the
// source's time and attributes kept, a read-only target refused).
#pragma once

#include "host/system_interpreter_work.h"

namespace topscan::host {

class Win32SystemInterpreterWork final : public SystemInterpreterWork {
public:
    // cmd.exe in the system directory, in any case of letters.
    bool isSystemInterpreter(std::string_view path) const override;
    ListingOutcome listFiles(std::string_view pattern, std::string& listing) override;
    Outcome writeWholeFile(std::string_view name, std::string_view bytes) override;
    Outcome copyFile(std::string_view source, std::string_view target, base::CommandTarget) override;
    Outcome removeScratchFile(std::string_view name) override;
    std::string errorText(int code) const override;
};

}  // namespace topscan::host
