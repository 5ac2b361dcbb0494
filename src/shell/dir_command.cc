#include "shell/dir_command.h"

#include "base/named_message.h"
#include "base/path_split.h"
#include "shell/command_refusal.h"
#include "shell/directory_entries.h"
#include "shell/full_listing.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/name_list.h"
#include "shell/name_pattern.h"
#include "shell/path_parts.h"
#include "shell/session.h"

#include <array>
#include <cerrno>

namespace topscan::shell {

namespace {

enum class ListingStyle { bare, full };
enum class NamedDirectory { listItsFiles, ignore };

struct SplitPattern {
    std::string directoryPart;  // "" or ending in "/"
    std::string namePattern;
};

SplitPattern splitPattern(std::string_view pattern)
{
    const std::string path = hostPath(pattern);
    const base::PathSplit parts = base::splitAtLastSeparator(path);
    SplitPattern split{std::string(parts.directoryPart), std::string(parts.lastComponent)};
    if (split.namePattern == "." || split.namePattern == "..") {
        split.directoryPart += split.namePattern + "/";
        split.namePattern.clear();
    }
    if (split.namePattern.empty())
        split.namePattern.push_back('*');  // empty here
    return split;
}

// A name holding a quote or a control byte could not be handed back inside "..." in a copy
// command, and a backslash in it would be read as a directory separator there, so listing it would
// only make that command fail in a confusing way, or copy another file.
bool canBeHandedBack(std::string_view name)
{
    // Every name in the directory is looked at: a table, not three comparisons per byte.
    static constexpr auto refused = [] {
        std::array<bool, 256> bytes{};
        for (std::size_t b = 0; b < 32; ++b)
            bytes[b] = true;
        bytes['"'] = true;
        bytes['\\'] = true;
        return bytes;
    }();
    for (char c : name) {
        if (refused[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

struct Matches {
    NameCharacters characters;
    std::string prefix;
    NameList names;
    bool namesLeftOut = false;
};

void collect(Output& messages, Matches& matches, const std::string& namePattern, NamedDirectory namedDirectory);

void addFile(Output& messages, Matches& matches, std::string_view name)
{
    if (canBeHandedBack(name)) {
        matches.names.add(name);
    } else {
        messages.addMessage(base::namedMessage(texts::unusableName, matches.prefix + std::string(name)));
        matches.namesLeftOut = true;
    }
}

// A directory that may be entered but not read still has the files in it that are named: a name
// without wildcards is looked up as it stands.
void collectByName(Output& messages, Matches& matches, const std::string& name, NamedDirectory namedDirectory)
{
    auto status = system::stat(matches.prefix + name);
    if (!status && status.error().code == EACCES)
        refuseDirectory(EACCES, matches.prefix);
    if (!status)
        return;
    if (status->kind == system::FileKind::regular) {
        addFile(messages, matches, name);
    } else if (status->kind == system::FileKind::directory && namedDirectory == NamedDirectory::listItsFiles) {
        matches.prefix += name + "/";
        collect(messages, matches, "*", NamedDirectory::ignore);
    }
}

void collect(Output& messages, Matches& matches, const std::string& namePattern, NamedDirectory namedDirectory)
{
    auto opened = openDirectory(matches.prefix);
    if (!opened) {
        const int error = opened.error().code;
        if (error == EACCES && !hasWildcards(namePattern))
            return collectByName(messages, matches, namePattern, namedDirectory);
        refuseDirectory(error, matches.prefix);
    }
    std::optional<std::string> directoryNamed;
    {
        DirectoryReader reader(matches.prefix, std::move(opened.value()));
        bool lookForDirectory = namedDirectory == NamedDirectory::listItsFiles && !hasWildcards(namePattern);
        while (auto name = reader.next()) {
            stopIfInterrupted();
            if (!matchesNamePattern(namePattern, *name, matches.characters))
                continue;
            EntryKind kind = reader.kindOfCurrent();
            if (kind == EntryKind::file) {
                addFile(messages, matches, *name);
            } else if (kind == EntryKind::directory && lookForDirectory) {
                if (!directoryNamed || comesBeforeInListing(*name, *directoryNamed))
                    directoryNamed = std::string(*name);
            }
        }
    }
    if (matches.names.empty() && !matches.namesLeftOut && directoryNamed) {
        matches.prefix += *directoryNamed + "/";
        collect(messages, matches, "*", NamedDirectory::ignore);
    }
}

// False when nothing could be listed for the pattern; the message is written here.
bool listPattern(Session& session, std::string_view pattern, ListingStyle style, std::string& listing)
{
    Output& messages = session.output;
    SplitPattern split = splitPattern(pattern);
    PathLookup directory = lookUpDirectory(split.directoryPart, CaseTwins::takeFirstInListing);
    if (directory.outcome != PathLookup::Outcome::found) {
        const bool unreadable = directory.outcome == PathLookup::Outcome::unreadable;
        messages.addMessage(base::namedMessage(unreadable ? texts::accessDenied : texts::pathNotFound, pattern));
        return false;
    }
    Matches matches{session.nameCharacters, directory.path, {}, false};
    collect(messages, matches, split.namePattern, NamedDirectory::listItsFiles);
    matches.names.sortForListing();
    if (matches.names.empty()) {
        if (!matches.namesLeftOut)
            messages.addMessage(base::namedMessage(texts::fileNotFound, pattern));
        return false;
    }
    if (style == ListingStyle::full) {
        appendFullListing(listing, matches.prefix, matches.names);
    } else {
        // Bare names, without the pattern's directory, as every DOS interpreter writes them.
        listing.reserve(listing.size() + matches.names.byteCount() + matches.names.size() * texts::lineEnd.size());
        for (std::size_t i = 0; i < matches.names.size(); ++i) {
            listing += matches.names[i];
            listing += texts::lineEnd;
        }
    }
    return !matches.namesLeftOut;
}

}  // namespace

void checkDirLine(const CommandLine& line)
{
    for (const auto& option : line.switches) {
        if (option != "b")
            refuseCommand(base::namedMessage(texts::invalidSwitch, "/" + option));
    }
}

int runDir(Session& session, const CommandOutput& output)
{
    const CommandLine& line = session.line;
    checkDirLine(line);
    const ListingStyle style = line.switches.empty() ? ListingStyle::full : ListingStyle::bare;
    static const std::vector<std::string> everyName{"*"};
    const std::vector<std::string>& patterns = line.arguments.empty() ? everyName : line.arguments;
    std::string listing;
    bool everyPatternListed = true;
    for (const auto& pattern : patterns) {
        if (!listPattern(session, pattern, style, listing))
            everyPatternListed = false;
    }
    stopIfInterrupted();
    if (!listing.empty())
        session.output.write(output, listing);
    // Written in full: the target holds exactly these bytes.
    if (output.keptListing != nullptr)
        *output.keptListing = std::move(listing);
    return everyPatternListed ? 0 : 1;
}

}  // namespace topscan::shell
