// The system's own command interpreter (cmd.exe in the system directory) with its listing and
// copies done in this process by the host, as cmd.exe would do them: starting cmd.exe for every
// command costs far more than the command's work. A command of another form than the program's
// own listing and copies (a switch the user gave the listing, a name cmd would read as more than
// one) goes to the interpreter itself, started as a child.
#pragma once

#include <optional>
#include <string>
#include <vector>
#include <string_view>
#include <utility>

#include "host/system_interpreter_work.h"
#include "system/child_interpreter.h"
#include "system/interpreter_service.h"

namespace topscan {

class SystemInterpreterInProcess final : public InterpreterService {
public:
    SystemInterpreterInProcess(host::SystemInterpreterWork& work, host::ConsoleDevice& device,
                               host::ProgramStarter& programs, Console& console, std::string path)
        : work_(work), device_(device), child_(programs, console, std::move(path))
    {
    }

    host::InterpreterAnswer runCommand(std::string_view commandText, CommandTarget) override;
    // A failed copy onto a scratch target leaves no file, also when the child makes it. A listing
    // made here is lent to the program, and so is a copy of a plain name: its work is done in
    // this process, by rules the host knows. Listings the child makes may name directories, and
    // two names may become one in the code page.
    bool guarantees(InterpreterGuarantee guarantee) const override
    {
        return guarantee == InterpreterGuarantee::removesFailedScratchCopy
            || guarantee == InterpreterGuarantee::lendsItsListing
            || guarantee == InterpreterGuarantee::runsInThisProcess
            || guarantee == InterpreterGuarantee::lendsItsCopy;
    }
    // Says what cmd's copy says of a copy of one file.
    void confirmCopyMadeInItsPlace() override;
    // Not a name whose copy goes to the child: one cmd would read as more than a name.
    bool lendsCopyOf(std::string_view listedName) const override;
    std::optional<std::string> takeListing() override { return std::exchange(lentListing_, std::nullopt); }

private:
    // None when the listing is not of the program's plain form (a switch, say).
    std::optional<host::InterpreterAnswer> list(std::string_view patterns, std::string_view listingName,
                                                CommandTarget);
    host::InterpreterAnswer copy(std::string_view source, std::string_view target, CommandTarget);
    host::InterpreterAnswer failed(std::string_view errorLine);
    // Removes a scratch file before a copy onto it or after a failed one; one that is there and
    // cannot be removed is failure 75 (70 where another process holds it).
    void clearScratchFile(std::string_view name);

    host::SystemInterpreterWork& work_;
    host::ConsoleDevice& device_;
    ChildInterpreter child_;
    // What the last command, a listing made here for CommandTarget::listing, wrote to its target.
    std::optional<std::string> lentListing_;
};

// One word of a command line as cmd reads it: blanks and tabs outside double quotes separate
// words, and the quotes group without being part of the word.
struct InterpreterWord {
    std::string text;
    bool quoted = false;
};
std::vector<InterpreterWord> interpreterWords(std::string_view commandText);

}  // namespace topscan
