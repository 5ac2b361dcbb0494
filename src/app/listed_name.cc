/*
 * Sorts listed names by their bytes into the program's own files, names a copy command would
 * misread, repeats and earlier excerpts, and words the notes on names left out. The own-file test
 * asks the file table only when the last component already matches. ListedExcerpts needs every
 * noteName call before the first noteSource, since a source met before its candidate is known is
 * passed over.
 */
#include "app/listed_name.h"

#include "base/ascii_case.h"
#include "base/byte_search.h"

namespace topscan {

bool namesOwnFile(std::string_view listedName)
{
    // Prefixes may be stacked: "././topscan.out" loses both and matches.
    while (listedName.starts_with("./") || listedName.starts_with(".\\"))
        listedName.remove_prefix(2);
    for (const std::string_view own : {listingName, summaryName, scratchName, excerptName}) {
        if (listedName == own)
            return true;
    }
    return false;
}

bool namesOwnFile(std::string_view listedName, FileTable& files)
{
    if (namesOwnFile(listedName))
        return true;
    const std::string_view directory = host::directoryPartOf(listedName, files.directoryNaming());
    const std::string_view lastComponent = listedName.substr(directory.size());
    if (directory.empty() || !namesOwnFile(lastComponent))
        return false;
    return files.namesSamePath(listedName, lastComponent);
}

bool holdsWildcard(std::string_view listedName)
{
    return base::findFirstOf(listedName, "?*") != std::string_view::npos;
}

bool interpreterWouldChange(std::string_view listedName, host::InterpreterCharacters special)
{
    return base::findFirstOf(listedName, special.everywhere) != std::string_view::npos;
}

std::string noteOnListedName(std::string_view text, std::string_view listedName)
{
    std::string note(text);
    note += " - ";
    // Without the cast, bytes from 128 on would be negative where char is signed, and each would
    // turn into "?".
    for (const char c : listedName)
        note += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    return note;
}

std::string noteOnListedName(host::NameFault fault, std::string_view listedName)
{
    switch (fault) {
    case host::NameFault::none:
        break;
    case host::NameFault::unusable:
        return noteOnListedName(unusableNameNote, listedName);
    case host::NameFault::device:
        return noteOnListedName(deviceNameNote, listedName);
    }
    return {};
}

bool ListedRepeats::seenBefore(std::string_view listedName)
{
    std::string key(listedName);
    if (nameCase_ == host::NameCase::sameFileInAnyCase)
        key = base::asciiUpperCased(key);
    // insert reports false when the key was already there, hence the negation.
    return !seen_.insert(std::move(key)).second;
}

void ListedExcerpts::noteName(std::string_view listedName)
{
    // "a.txt.lns" leaves "a.txt"; a bare ".lns" has no name before the ending and is no candidate.
    if (listedName.size() > excerptEnding.size() && listedName.ends_with(excerptEnding))
        candidates_.emplace(listedName.substr(0, listedName.size() - excerptEnding.size()));
}

void ListedExcerpts::noteSource(std::string_view listedName)
{
    if (auto found = candidates_.find(std::string(listedName)); found != candidates_.end())
        sources_.insert(*found);
}

bool ListedExcerpts::isExcerpt(std::string_view listedName) const
{
    // Until the second look has found a source, every name counts as no excerpt.
    if (sources_.empty() || listedName.size() <= excerptEnding.size() || !listedName.ends_with(excerptEnding))
        return false;
    return sources_.contains(std::string(listedName.substr(0, listedName.size() - excerptEnding.size())));
}

}  // namespace topscan
