// From the name a program passes to an opening to the full path that the file table keeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace topscan {

// Names such as "KYBD:" or "com1:x" that address devices this system does not provide.
bool namesMissingDevice(std::string_view name);

// The absolute path of `name`, with "." and ".." resolved lexically against `currentDirectory`.
// Names are case-sensitive on this host, so nothing is upper-cased. Raises failure 64 for a byte
// below 32 or one of the reserved characters in the name, a wildcard in its last component, a
// ".." that climbs above the root, or a result beyond the host's path limit. The reserved
// characters are checked in the name as given, not in the current directory, which may well
// hold a "+" or a "[" on this host.
std::string fullPathOf(std::string_view name, std::string_view currentDirectory);

// For a name that stays inside the current directory, its path relative to that directory with
// "." and ".." resolved lexically ("." for the directory itself); nothing for an absolute name or
// one whose ".." climbs out of the directory. Checks nothing: fullPathOf does that.
std::optional<std::string> pathInsideCurrentDirectory(std::string_view name);

}  // namespace topscan
