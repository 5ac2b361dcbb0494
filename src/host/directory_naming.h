// How a host's command interpreter reads the directory in a name it is given: which bytes end a
// directory part, and which separator turns the name of a directory into a directory part. Each
// host's file services say which rules they follow; the rules themselves hold on every host, so
// that both kinds can be tried anywhere.
#pragma once

#include <string>
#include <string_view>

#include "base/path_split.h"

namespace topscan::host {

// Whether a leading drive ("c:") is a directory part of its own: "c:notes.txt" is notes.txt in
// drive C's current directory.
enum class DriveLetters { none, leadingDriveEndsDirectory };
// The separator added to a directory named without one: the kind the name already uses, "\"
// where it holds one and "/" otherwise, or "\" always.
enum class AddedSeparator { asTheNameUses, backslash };

struct DirectoryNaming {
    DriveLetters drives = DriveLetters::none;
    AddedSeparator added = AddedSeparator::asTheNameUses;
};

// POSIX: either slash separates (the bundled interpreter reads "\" as "/"), no drives.
inline constexpr DirectoryNaming posixDirectoryNaming{DriveLetters::none, AddedSeparator::asTheNameUses};
// Windows: either slash separates, and a drive letter with its colon at the start.
inline constexpr DirectoryNaming windowsDirectoryNaming{DriveLetters::leadingDriveEndsDirectory,
                                                        AddedSeparator::backslash};

inline constexpr std::string_view interpreterSeparators = "\\/";

constexpr bool startsWithDrive(std::string_view name)
{
    const auto letter = static_cast<unsigned char>(name.empty() ? 0 : name[0]);
    return name.size() >= 2 && name[1] == ':' && ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

// Everything up to and including the last separator, or the leading drive where the rules know
// drives and no separator follows it; empty when the name names no directory.
constexpr std::string_view directoryPartOf(std::string_view name, DirectoryNaming naming)
{
    const std::string_view directory = base::splitAtLastSeparator(name, interpreterSeparators).directoryPart;
    if (directory.empty() && naming.drives == DriveLetters::leadingDriveEndsDirectory && startsWithDrive(name))
        return name.substr(0, 2);
    return directory;
}

// The name of a directory as a directory part that a name can be appended to: the name with one
// separator added, unless it already ends in a directory part of its own ("sub/", "c:").
inline std::string asDirectoryPart(std::string_view directoryName, DirectoryNaming naming)
{
    std::string part(directoryName);
    if (part.empty() || directoryPartOf(part, naming).size() == part.size())
        return part;
    const bool backslash = naming.added == AddedSeparator::backslash ||
                           directoryName.find('\\') != std::string_view::npos;
    part += backslash ? '\\' : '/';
    return part;
}

}  // namespace topscan::host
