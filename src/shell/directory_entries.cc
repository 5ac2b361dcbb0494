/*
 * Opens and reads directories, and finds paths whose spelling on disk differs from the one given
 * in upper and lower case. openDirectory supplies the open directory that a DirectoryReader steps
 * through; kindOfCurrent then classifies the entry that next last returned. lookUpDirectory and
 * lookUpEntry try the name as written first and scan a directory with entryIgnoringCase only when
 * that fails. A lookup reports its failure in a PathLookup, whereas a read that fails midway
 * refuses the whole command.
 */
#include "shell/directory_entries.h"

#include "base/ascii_case.h"
#include "base/named_message.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/name_pattern.h"

#include <cerrno>

namespace topscan::shell {

namespace {

std::string openablePath(const std::string& prefix)
{
    // An empty prefix stands for the current directory, but the system finds nothing under an
    // empty path. Callers keep "" so that names can be appended to it directly.
    return prefix.empty() ? std::string(".") : prefix;
}

bool isDirectory(const std::string& path)
{
    auto status = system::stat(openablePath(path));
    return status && status->kind == system::FileKind::directory;
}

// A directory that fails while it is read would give a short listing that looks whole; the command
// stops instead.
[[noreturn]] void refuseRead(const std::string& prefix)
{
    refuseCommand(base::namedMessage(texts::readFault, openablePath(prefix)));
}

// The entries of `parent` whose names equal `component` without regard to case, in listing order
// when twins are taken; `wanted` says which kind of entry counts.
enum class Wanted { directory, anyEntry };

// Reads the directory to its end even after a match, because a later entry may be a twin or come
// earlier in the listing order.
PathLookup entryIgnoringCase(const std::string& parent, std::string_view component, Wanted wanted, CaseTwins twins)
{
    auto directory = system::Directory::open(openablePath(parent));
    if (!directory) {
        const int error = directory.error().code;
        // Only EACCES tells the caller that names may exist but could not be compared; any other
        // failure counts as missing.
        return {error == EACCES ? PathLookup::Outcome::unreadable : PathLookup::Outcome::missing, {}};
    }
    std::optional<std::string> found;
    bool several = false;
    while (true) {
        auto entry = directory->next();
        if (!entry)
            refuseRead(parent);
        if (!entry.value())
            break;
        std::string_view name = entry.value()->name;
        if (name == "." || name == ".." || !base::equalIgnoringAsciiCase(name, component))
            continue;
        // The status is asked only for names that already match, which spares a system call for
        // every other entry. One whose status cannot be had is passed over.
        if (wanted == Wanted::directory) {
            auto status = directory->statusOf(name);
            if (!status || status->kind != system::FileKind::directory)
                continue;
        }
        if (found)
            several = true;
        // Keeps the first name in listing order, so the choice among twins does not depend on the
        // order in which the directory returns them.
        if (!found || comesBeforeInListing(name, *found))
            found = std::string(name);
    }
    if (!found)
        return {PathLookup::Outcome::missing, {}};
    if (several && twins == CaseTwins::refuse)
        return {PathLookup::Outcome::ambiguous, {}};
    return {PathLookup::Outcome::found, parent + *found};
}

}  // namespace

system::Result<system::Directory> openDirectory(const std::string& prefix)
{
    return system::Directory::open(openablePath(prefix));
}

void refuseDirectory(int error, const std::string& prefix)
{
    if (error == EACCES || error == EPERM)
        refuseCommand(base::namedMessage(texts::accessDenied, openablePath(prefix)));
    refuseCommand(base::namedMessage(texts::pathNotFound, prefix));
}

DirectoryReader::DirectoryReader(const std::string& prefix, system::Directory opened)
    : prefix_(prefix), directory_(std::move(opened))
{
}

std::optional<std::string_view> DirectoryReader::next()
{
    while (true) {
        auto entry = directory_.next();
        if (!entry)
            refuseRead(prefix_);
        // A result without an entry is the regular end; a failed result was refused above, so the
        // two are never confused.
        if (!entry.value())
            break;
        std::string_view name = entry.value()->name;
        if (name == "." || name == "..")
            continue;
        // Kept for kindOfCurrent, which must describe the same entry as the name returned here.
        current_ = *entry.value();
        return name;
    }
    current_.reset();
    return std::nullopt;
}

EntryKind DirectoryReader::kindOfCurrent()
{
    // Needs a preceding next() that returned a name: current_ is empty before the first call and
    // after the end.
    if (current_->type == system::EntryType::regular)
        return EntryKind::file;
    if (current_->type == system::EntryType::directory)
        return EntryKind::directory;
    if (current_->type == system::EntryType::other)
        return EntryKind::other;
    // What remains are entries whose record does not settle the kind, such as symbolic links; the
    // status decides for these.
    auto status = directory_.statusOf(current_->name);
    if (!status)
        return EntryKind::other;  // a dangling link
    if (status->kind == system::FileKind::regular)
        return EntryKind::file;
    return status->kind == system::FileKind::directory ? EntryKind::directory : EntryKind::other;
}

PathLookup lookUpDirectory(const std::string& directoryPart, CaseTwins twins)
{
    if (directoryPart.empty() || isDirectory(directoryPart))
        return {PathLookup::Outcome::found, directoryPart};
    // Only a name written in other letters than the directory's gets here; walk it component by
    // component.
    std::string found = directoryPart.front() == '/' ? "/" : "";
    // With only "data/sub/" on disk, "Data/SUB/" is walked as "Data", matched to "data", then
    // "SUB", looked for in "data/" and matched to "sub"; the result is "data/sub/". An absolute
    // path starts behind its "/".
    std::size_t start = found.size();
    while (start < directoryPart.size()) {
        std::size_t end = directoryPart.find('/', start);
        std::string_view component = std::string_view(directoryPart).substr(start, end - start);
        // Relies on the closing "/" of directoryPart: without it, find returns npos and start
        // would wrap round to 0.
        start = end + 1;
        if (component.empty())
            continue;
        std::string exact = found + std::string(component);
        // "." and ".." are taken as written, since entryIgnoringCase skips both.
        if (component == "." || component == ".." || isDirectory(exact)) {
            found = exact + "/";
            continue;
        }
        PathLookup match = entryIgnoringCase(found, component, Wanted::directory, twins);
        if (match.outcome != PathLookup::Outcome::found)
            return match;
        found = match.path + "/";
    }
    return {PathLookup::Outcome::found, found};
}

PathLookup lookUpEntry(const std::string& directory, std::string_view name)
{
    std::string exact = directory + std::string(name);
    // lstat does not follow links, so a dangling symbolic link also counts as an existing entry.
    if (system::lstat(exact))
        return {PathLookup::Outcome::found, exact};
    return entryIgnoringCase(directory, name, Wanted::anyEntry, CaseTwins::refuse);
}

}  // namespace topscan::shell
