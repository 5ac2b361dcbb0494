// The selection and the listing command together: a selection that the extraction lets through
// must give a listing command that the interpreter reads as the selection's own words plus the
// switch "b" and the one redirection into topscan.tmp. A selection that takes the command's end
// into its quotes (an unpaired '"') or adds an operator of its own must be refused before it
// runs, or the run reads some earlier listing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/selection.h"
#include "model_check.h"
#include "shell/command_line.h"
#include "shell/command_refusal.h"

namespace topscan::fuzz {
namespace {

constexpr std::size_t longestSelection = 32;
constexpr std::string_view alphabet{"a*.?\"\"  \t/\\>|&<-B\n"};

std::optional<shell::CommandLine> parsed(const std::string& line)
{
    try {
        return shell::parseCommandLine(line);
    } catch (const shell::CommandRefusal&) {
        return std::nullopt;
    }
}

std::string describe(const std::optional<shell::CommandLine>& line)
{
    if (!line)
        return "refused";
    std::string shown = "command " + visible(line->commandWord) + ", arguments [";
    for (const std::string& argument : line->arguments)
        shown += visible(argument) + " ";
    shown += "], switches [";
    for (const std::string& switchText : line->switches)
        shown += visible(switchText) + " ";
    shown += "]";
    if (line->redirection)
        shown += std::string(line->redirection->mode == shell::Redirection::Mode::append ? ", appends to "
                                                                                         : ", writes to ") +
                 visible(line->redirection->target);
    return shown;
}

}  // namespace
}  // namespace topscan::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace topscan;
    using namespace topscan::fuzz;
    std::string selection;
    for (std::size_t i = 0; i < size && selection.size() < longestSelection; ++i)
        selection += alphabet[data[i] % alphabet.size()];
    if (selectionChangesTheCommand(selection, host::posixInterpreterCharacters))
        return 0;

    // What the selection says by itself, and what the listing command must add to it.
    std::optional<shell::CommandLine> expected = parsed("dir " + selection);
    if (expected) {
        expected->switches.push_back("b");
        expected->redirection = shell::Redirection{"topscan.tmp", shell::Redirection::Mode::truncate};
    }
    const std::string listing = "dir " + selection + " /b >topscan.tmp";
    const std::optional<shell::CommandLine> actual = parsed(listing);
    expectSame("a selection let through lists itself into topscan.tmp", selection, describe(actual),
               expected ? describe(expected) : "a listing into topscan.tmp");

    // Each word is listed on its own: its listing command names that word alone, with every
    // switch of the selection.
    if (!expected)
        return 0;
    const std::vector<SelectionWord> words = selectionWords(selection, selection, host::posixInterpreterCharacters);
    const std::vector<std::string> names = expected->arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::optional<shell::CommandLine> wordExpected = expected;
        wordExpected->arguments.clear();
        if (!names.empty() && i < names.size())
            wordExpected->arguments.push_back(names[i]);
        const std::optional<shell::CommandLine> wordActual = parsed("dir " + words[i].listed + " /b >topscan.tmp");
        expectSame("each word's listing names the word with the selection's switches", selection,
                   describe(wordActual), describe(wordExpected));
    }
    expectSame("one listing per name, one for switches alone", selection, std::to_string(words.size()),
               std::to_string(names.empty() ? 1 : names.size()));
    return 0;
}
