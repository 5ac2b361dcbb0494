/*
 * Builds full paths by text work alone: a name is checked for forbidden bytes, its starting
 * directory and then the name itself are split onto one list of components, and the list is joined
 * behind a root. Because both share that list, a ".." in the name can take away a component of the
 * directory. The components are views, so the name and directory text must outlive the joining.
 * Windows names first lose their drive prefix and learn their directory from DriveDirectories; no
 * file is looked up here.
 */
#include "host/full_path.h"

#include <array>
#include <vector>

#include "base/ascii_case.h"
#include "base/byte_search.h"
#include "host/directory_naming.h"

namespace topscan::host {

namespace {

// Asked for every byte of every name the program opens: a table, not a search.
constexpr std::array<bool, 256> reservedBytes = [] {
    // Wildcards are left out because they are refused by position, and bytes from 128 up pass, so
    // names in a national code page stay usable.
    std::array<bool, 256> table{};
    for (int byte = 0; byte < 32; ++byte)
        table[static_cast<std::size_t>(byte)] = true;
    for (const char c : std::string_view("\"+,:;<=>[]|"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isReservedByte(unsigned char byte)
{
    return reservedBytes[byte];
}

// One pass over the name: a reserved byte anywhere, or a wildcard after the last separator.
bool breaksNameRules(std::string_view name, std::string_view separators)
{
    bool wildcardInComponent = false;
    for (const char c : name) {
        if (isReservedByte(static_cast<unsigned char>(c)))
            return true;
        if (c == '*' || c == '?')
            wildcardInComponent = true;
        else if (base::isOneOf(c, separators))
            wildcardInComponent = false;
    }
    return wildcardInComponent;
}

// Adds the components of `path` to `components`, dropping "." and letting ".." remove the
// component before it; false when a ".." finds nothing left to remove.
bool resolveInto(std::vector<std::string_view>& components, std::string_view path, std::string_view separators)
{
    std::size_t start = 0;
    // At start == size the rest is an empty component, which is dropped, so an empty path or a
    // trailing separator adds nothing. The last component sets start to size + 1, which ends the
    // loop.
    while (start <= path.size()) {
        std::size_t end = base::findFirstOf(path, separators, start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (components.empty())
                return false;
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    return true;
}

std::string joined(std::string root, const std::vector<std::string_view>& components, char separator)
{
    // A root that already ends in the separator gets no second one: "C:\" and "DIR" give "C:\DIR".
    // Without components the root comes back as it is.
    for (const std::string_view component : components) {
        if (!root.empty() && root.back() != separator)
            root += separator;
        root += component;
    }
    return root;
}

// A Windows directory split into its root ("C:\" or "\\server\share\") and the rest.
struct SplitDirectory {
    std::string root;
    // Points into the text given to splitRoot, which must stay alive while this is used.
    std::string_view rest;
};

SplitDirectory splitRoot(std::string_view directory)
{
    bool share = false;
    // The longest prefix is tested first, since each later test would also match it and leave "?"
    // or "UNC" to be taken for part of the path.
    if (directory.starts_with("\\\\?\\UNC\\")) {
        directory.remove_prefix(8);
        share = true;
    } else if (directory.starts_with("\\\\?\\")) {
        directory.remove_prefix(4);
    } else if (directory.starts_with("\\\\") || directory.starts_with("//")) {
        directory.remove_prefix(2);
        share = true;
    }
    if (share) {
        // The server and share names are the root: ".." never climbs above them.
        const std::size_t server = directory.find_first_of("\\/");
        // For "server\share\DIR" the second separator is at 12, so the root becomes
        // "\\server\share\" and the rest "\DIR". With fewer separators the whole text is the root.
        std::size_t end = server == std::string_view::npos ? server : directory.find_first_of("\\/", server + 1);
        if (end == std::string_view::npos)
            end = directory.size();
        std::string root = "\\\\" + std::string(directory.substr(0, end)) + "\\";
        for (char& c : root) {
            if (c == '/')
                c = '\\';
        }
        return {root, directory.substr(end)};
    }
    if (directory.size() >= 2 && directory[1] == ':')
        return {std::string{base::asciiUpperCase(directory[0]), ':', '\\'}, directory.substr(2)};
    // Neither drive nor share: the root is a bare "\" and the whole directory is resolved below
    // it.
    return {"\\", directory};
}

}  // namespace

FullPath slashedFullPath(std::string_view name, std::string_view currentDirectory, std::size_t longest)
{
    if (breaksNameRules(name, "/"))
        return FullPath::refused(FullPath::Problem::badName);
    std::vector<std::string_view> components;
    if (!name.starts_with('/') && !resolveInto(components, currentDirectory, "/"))
        return FullPath::refused(FullPath::Problem::badName);
    // From "/A", the name "../B" gives "/B", but "../../B" is refused rather than held at the
    // root.
    if (!resolveInto(components, name, "/"))
        return FullPath::refused(FullPath::Problem::badName);
    std::string path = joined("/", components, '/');
    if (path.size() > longest)
        return FullPath::refused(FullPath::Problem::badName);
    return FullPath::made(std::move(path));
}

FullPath plainNameFullPath(std::string_view name, std::size_t longest)
{
    // The added 1 counts the "/" that the rooted spelling would have, so both spellings meet the
    // same limit.
    if (breaksNameRules(name, "/") || name.size() + 1 > longest)
        return FullPath::refused(FullPath::Problem::badName);
    return FullPath::made(std::string(name));
}

FullPath drivePrefixedFullPath(std::string_view name, DriveDirectories& directories, std::size_t longest)
{
    constexpr std::string_view separators = "\\/";
    std::optional<char> drive;
    // The prefix goes before the check because ":" is a reserved byte; a further colon, as in
    // "C:A:B", is still refused.
    if (startsWithDrive(name)) {
        drive = base::asciiUpperCase(name[0]);
        name.remove_prefix(2);
    }
    if (breaksNameRules(name, separators))
        return FullPath::refused(FullPath::Problem::badName);

    // Declared out here because the components point into it until the path is joined.
    std::string directory;
    if (drive) {
        std::optional<std::string> found = directories.currentDirectoryOf(*drive);
        if (!found)
            return FullPath::refused(FullPath::Problem::unusableDrive);
        directory = *found;
    } else {
        directory = directories.currentDirectory();
    }
    const SplitDirectory split = splitRoot(directory);
    std::vector<std::string_view> components;
    // Even a name from the root needs the directory, for its drive or share: "\X" in
    // "\\server\share\DIR" gives "\\server\share\X". An empty rest, as after "C:", gives the
    // directory itself.
    const bool fromRoot = !name.empty() && separators.find(name.front()) != std::string_view::npos;
    if (!fromRoot && !resolveInto(components, split.rest, separators))
        return FullPath::refused(FullPath::Problem::badName);
    if (!resolveInto(components, name, separators))
        return FullPath::refused(FullPath::Problem::badName);
    std::string path = joined(split.root, components, '\\');
    if (path.size() > longest)
        return FullPath::refused(FullPath::Problem::badName);
    return FullPath::made(std::move(path));
}

bool isSlashedFullPath(std::string_view path)
{
    return path.starts_with('/');
}

bool isDrivePrefixedFullPath(std::string_view path)
{
    const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    // Any two leading separators count as a share, mixed ones too; the names after them are not
    // examined.
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return true;
    return path.size() >= 3 && base::asciiUpperCase(path[0]) >= 'A' && base::asciiUpperCase(path[0]) <= 'Z' && path[1] == ':' && isSeparator(path[2]);
}

}  // namespace topscan::host
