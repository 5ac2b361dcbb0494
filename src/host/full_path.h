// From the name the program passes to an opening to the full path that names the file on this
// host and tells two files apart. DOS's rules for the name itself hold on every host: no byte
// below 32, none of the characters " + , : ; < = > [ ] |, no "*" or "?" in the last component, and
// no ".." that climbs above the root. How a full path is spelled is the host's: a POSIX path of
// "/" components, or a Windows path with its drive (or UNC share) and "\" separators.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace topscan::host {

struct FullPath {
    enum class Problem { none, badName, unusableDrive };

    Problem problem = Problem::none;
    std::string path;

    static FullPath made(std::string path) { return {Problem::none, std::move(path)}; }
    static FullPath refused(Problem problem) { return {problem, {}}; }
};

// The POSIX spelling: `name` resolved against `currentDirectory` unless it begins with "/";
// names are case-sensitive, so nothing is upper-cased. A result longer than `longest` bytes is a
// bad name. The reserved characters are checked in the name only: the current directory may well
// hold a "+" or a "[" on this host.
FullPath slashedFullPath(std::string_view name, std::string_view currentDirectory, std::size_t longest);

// A name without "/" (nor "." or ".."), as slashedFullPath would give it from the root, without
// the root's "/": the name itself, with the same rules and the same limit. A file of the current
// directory is named so.
FullPath plainNameFullPath(std::string_view name, std::size_t longest);

// What a Windows host knows of its current directories, asked only when a name needs it.
class DriveDirectories {
public:
    virtual ~DriveDirectories() = default;
    // The current directory, as Windows spells it: "C:\DIR" or "\\server\share\DIR".
    virtual std::string currentDirectory() = 0;
    // The current directory of drive `letter` (an upper-case letter), nothing for a drive that
    // Windows does not know.
    virtual std::optional<std::string> currentDirectoryOf(char letter) = 0;
};

// The Windows spelling, "C:\DIR\NAME" (or "\\server\share\DIR\NAME" when the current directory
// is a share and the name has no drive): the drive from a leading letter and colon, else that of
// the current directory; the current directory of that drive unless the rest begins with "\" or
// "/"; both separators taken, "." dropped and ".." taking away the component before it, but never
// the drive or the share. Windows file systems ignore case and keep it, so the name keeps the
// case the program gave it; the drive letter is upper-cased. A result longer than `longest`
// bytes is a bad name.
FullPath drivePrefixedFullPath(std::string_view name, DriveDirectories&, std::size_t longest);

// Whether `path` names its file whatever the current directory is, so that a program started by
// it cannot be one that someone put into the directory being worked in. POSIX: it begins with
// "/". Windows: a drive with its root ("C:\..." or "C:/...") or a share ("\\server\..."); "\DIR"
// depends on the current drive and "C:DIR" on that drive's current directory.
bool isSlashedFullPath(std::string_view path);
bool isDrivePrefixedFullPath(std::string_view path);

}  // namespace topscan::host
