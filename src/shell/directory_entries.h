// Reading directories for dir: the entries of one directory with what kind of thing each is, and
// the directory part of a pattern found on disk without regard to case.
#pragma once

#include "shell/system_calls-posix.h"

#include <optional>
#include <string>
#include <string_view>

namespace topscan::shell {

enum class EntryKind { file, directory, other };

// One open directory; `prefix` is the path as the listing prints it ("" or ending in "/").
class DirectoryReader {
public:
    explicit DirectoryReader(const std::string& prefix);  // refuses with "path not found"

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

// The directory part of a pattern ("" or ending in "/", "/" as separator) as it exists on disk:
// each component as written when it exists so, else the first directory in listing order whose
// name equals it without regard to case. Nullopt when some component cannot be found.
std::optional<std::string> findDirectory(const std::string& directoryPart);

}  // namespace topscan::shell
