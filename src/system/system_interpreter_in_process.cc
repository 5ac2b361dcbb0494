#include "system/system_interpreter_in_process.h"

#include <algorithm>

#include "report/failure.h"

namespace topscan {

namespace {

constexpr std::string_view listingStart = "dir ";
constexpr std::string_view listingEnd = " /b >";
constexpr std::string_view copyStart = "copy ";
// What makes a copy's word more than one name: a wildcard, or a "+" that joins files.
constexpr std::string_view copySpecial = "*?+";

// cmd's own lines for what it did.
constexpr std::string_view nothingFoundLine = "File Not Found\r\n";
constexpr std::string_view oneCopiedLine = "        1 file(s) copied.\r\n";
constexpr std::string_view noneCopiedLine = "        0 file(s) copied.\r\n";

// A word cmd would read as more than a name: a switch, a wildcard or a "+" that joins files in a
// copy, and outside quotes a "," ";" or "=", which it takes for blanks.
bool isPlainName(const InterpreterWord& word, std::string_view alsoSpecial)
{
    if (word.text.empty() || word.text.front() == '/')
        return false;
    if (word.text.find_first_of(alsoSpecial) != std::string::npos)
        return false;
    return word.quoted || word.text.find_first_of(",;=") == std::string::npos;
}

}  // namespace

std::vector<InterpreterWord> interpreterWords(std::string_view commandText)
{
    std::vector<InterpreterWord> words;
    bool inWord = false, inQuotes = false;
    for (const char c : commandText) {
        if (!inQuotes && (c == ' ' || c == '\t')) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            words.emplace_back();
            inWord = true;
        }
        if (c == '"') {
            inQuotes = !inQuotes;
            words.back().quoted = true;
        } else {
            words.back().text += c;
        }
    }
    return words;
}

host::InterpreterAnswer SystemInterpreterInProcess::runCommand(std::string_view commandText, CommandTarget target)
{
    lentListing_.reset();
    if (commandText.starts_with(listingStart)) {
        const std::size_t end = commandText.rfind(listingEnd);
        if (end != std::string_view::npos && end >= listingStart.size()) {
            const std::string_view listingName = commandText.substr(end + listingEnd.size());
            const auto answer =
                list(commandText.substr(listingStart.size(), end - listingStart.size()), listingName, target);
            if (answer)
                return *answer;
        }
    } else if (commandText.starts_with(copyStart)) {
        const auto words = interpreterWords(commandText.substr(copyStart.size()));
        if (words.size() == 2 && std::all_of(words.begin(), words.end(), [](const InterpreterWord& word) {
                return isPlainName(word, copySpecial);
            }))
            return copy(words[0].text, words[1].text, target);
    }
    // A failed copy onto a scratch target must leave no file there, which the child does not see
    // to: the target goes before it starts.
    if (target == CommandTarget::scratch) {
        const auto words = interpreterWords(commandText);
        if (!words.empty())
            clearScratchFile(words.back().text);
    }
    return child_.runCommand(commandText, target);
}

void SystemInterpreterInProcess::clearScratchFile(std::string_view name)
{
    // One that cannot be removed is not the program's own (a read-only file's second name, say):
    // its bytes would be examined as the listed file's, or a copy would write through it. The run
    // ends as the program's own removal of it would end it.
    switch (work_.removeScratchFile(name)) {
    case host::ScratchRemoval::removed:
    case host::ScratchRemoval::missing:
        return;
    case host::ScratchRemoval::heldByAnother:
        raiseFailure(failure::permissionDenied);
    case host::ScratchRemoval::refused:
        raiseFailure(failure::pathFileAccessError);
    }
}

std::optional<host::InterpreterAnswer> SystemInterpreterInProcess::list(std::string_view patterns,
                                                                        std::string_view listingName,
                                                                        CommandTarget target)
{
    const auto words = interpreterWords(patterns);
    const auto plain = [](const InterpreterWord& word) { return isPlainName(word, ""); };
    if (words.empty() || !std::all_of(words.begin(), words.end(), plain) || listingName.empty()
        || interpreterWords(listingName).size() != 1 || listingName.find('"') != std::string_view::npos)
        return std::nullopt;
    // cmd makes the target of the redirection before the dir runs, so that a pattern that
    // matches the listing's name lists it too, empty as it then is.
    if (const auto made = work_.writeWholeFile(listingName, ""); !made)
        return failed(work_.errorText(made.error().code) + "\r\n");
    std::string listing;
    bool somethingMissing = false;
    for (const auto& word : words) {
        if (work_.listFiles(word.text, listing) == host::ListingOutcome::nothingFound)
            somethingMissing = true;
    }
    const auto written = work_.writeWholeFile(listingName, listing);
    if (!written)
        return failed(work_.errorText(written.error().code) + "\r\n");
    if (target == CommandTarget::listing)
        lentListing_ = std::move(listing);
    if (somethingMissing)
        return failed(nothingFoundLine);
    return host::InterpreterAnswer::ran(host::CommandStatus::succeeded);
}

host::InterpreterAnswer SystemInterpreterInProcess::copy(std::string_view source, std::string_view target,
                                                        CommandTarget targetKind)
{
    const auto copied = work_.copyFile(source, target, targetKind);
    if (!copied) {
        const auto answer = failed(work_.errorText(copied.error().code) + "\r\n");
        device_.write(host::StandardHandle::output, noneCopiedLine);
        // The file copied before must not be examined again as this one.
        if (targetKind == CommandTarget::scratch)
            clearScratchFile(target);
        return answer;
    }
    device_.write(host::StandardHandle::output, oneCopiedLine);
    return host::InterpreterAnswer::ran(host::CommandStatus::succeeded);
}

void SystemInterpreterInProcess::confirmCopyMadeInItsPlace()
{
    device_.write(host::StandardHandle::output, oneCopiedLine);
}

// Both copy commands hand the name over between double quotes, the excerpt copy with ".lns" after
// it, which changes nothing of how cmd reads it.
bool SystemInterpreterInProcess::lendsCopyOf(std::string_view listedName) const
{
    return isPlainName(InterpreterWord{std::string(listedName), true}, copySpecial);
}

host::InterpreterAnswer SystemInterpreterInProcess::failed(std::string_view errorLine)
{
    device_.write(host::StandardHandle::error, errorLine);
    return host::InterpreterAnswer::ran(host::CommandStatus::failed);
}

}  // namespace topscan
