// Reading directories for dir: the entries of one directory with what kind of thing each is, and
// the directory part of a pattern found on disk without regard to case.
#pragma once

#include "shell/system_calls-posix.h"

#include <optional>
#include <string>
#include <string_view>

namespace topscan::shell {

enum class EntryKind { file, directory, other };

// Opens the directory that `prefix` names ("" or ending in "/").
system::Result<system::Directory> openDirectory(const std::string& prefix);
// The message for a directory that cannot be opened: "Zugriff verweigert" when it may not be read,
// else "Pfad nicht gefunden".
[[noreturn]] void refuseDirectory(int error, const std::string& prefix);

// One open directory; `prefix` is the path as the listing prints it ("" or ending in "/").
class DirectoryReader {
public:
    DirectoryReader(const std::string& prefix, system::Directory opened);

    // The next name other than "." and ".."; nullopt at the end. A failed read refuses the
    // command ("Fehler beim Lesen"), so that a listing is whole or not written at all.
    std::optional<std::string_view> next();
    // Regular files count as files, also through a symbolic link; the type is looked up only for
    // entries whose directory record does not tell.
    EntryKind kindOfCurrent();

private:
    std::string prefix_;
    system::Directory directory_;
    std::optional<system::DirectoryEntry> current_;
};

// What looking a path up without regard to case found.
struct PathLookup {
    enum class Outcome {
        found,
        missing,
        // Several names differ from the one looked for in case only, none matches it exactly.
        ambiguous,
        // A directory on the way may be entered but not read, so its names cannot be compared.
        unreadable,
    };
    Outcome outcome = Outcome::missing;
    std::string path;  // when found: as it exists on disk
};

// What to do when several directories differ from a component in case only.
enum class CaseTwins { takeFirstInListing, refuse };

// The directory part of a path ("" or ending in "/", "/" as separator) as it exists on disk: each
// component as written when it exists so, else the directory whose name equals it without regard
// to case.
PathLookup lookUpDirectory(const std::string& directoryPart, CaseTwins);

// The entry `name` of the existing directory `directory` ("" or ending in "/"): as written when it
// exists so, else the one entry whose name equals it without regard to case; several such entries
// are ambiguous.
PathLookup lookUpEntry(const std::string& directory, std::string_view name);

}  // namespace topscan::shell
