// cmd.exe's listing and copies done in this process: the Windows file search for "dir /b", which
// carries cmd.exe's own rules (short names matched), and for "copy" the copy Windows' CopyFileW
// makes (the source's time and attributes kept, a read-only or hidden target refused), on one
// handle of each file.
#pragma once

#include "host/directory_name_index-win32.h"
#include "host/system_interpreter_work.h"
#include "host/wide_text-win32.h"

namespace topscan::host {

class Win32SystemInterpreterWork final : public SystemInterpreterWork {
public:
    // `names`, where given, tells targets known to be missing, which are then made without a
    // look for them in other cases of letters.
    // Names cross in `codePage`, the code page of names as the run found it at its start.
    explicit Win32SystemInterpreterWork(DirectoryNameIndex* names = nullptr, CodePage codePage = namesCodePage());

    // cmd.exe in the system directory, in any case of letters.
    bool isSystemInterpreter(std::string_view path) const override;
    ListingOutcome listFiles(std::string_view pattern, std::string& listing) override;
    Outcome writeWholeFile(std::string_view name, std::string_view bytes) override;
    Outcome copyFile(std::string_view source, std::string_view target, base::CommandTarget) override;
    ScratchRemoval removeScratchFile(std::string_view name) override;
    std::string errorText(int code) const override;

private:
    // Under Wine a name that begins with a dot is hidden by its name alone; the listing takes
    // such a name for a plain one, as Windows does (there a dot name that also carries the
    // attribute cannot be told from the others).
    bool dotNamesHiddenByName_;
    DirectoryNameIndex* names_;
    const CodePage codePage_;
};

}  // namespace topscan::host
