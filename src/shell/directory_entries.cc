#include "shell/directory_entries.h"

#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/name_pattern.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace topscan::shell {

namespace {

DIR* asDir(void* directory)
{
    return static_cast<DIR*>(directory);
}

const char* openablePath(const std::string& prefix)
{
    return prefix.empty() ? "." : prefix.c_str();
}

bool isDirectory(const std::string& path)
{
    struct stat status;
    return ::stat(openablePath(path), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::string> directoryIgnoringCase(const std::string& parent, std::string_view component)
{
    DIR* directory = ::opendir(openablePath(parent));
    if (!directory)
        return std::nullopt;
    std::optional<std::string> found;
    int fd = ::dirfd(directory);
    while (dirent* entry = ::readdir(directory)) {
        std::string_view name(entry->d_name);
        if (!equalsIgnoringCase(name, component) || (found && !comesBeforeInListing(name, *found)))
            continue;
        struct stat status;
        if (::fstatat(fd, entry->d_name, &status, 0) == 0 && S_ISDIR(status.st_mode))
            found = std::string(name);
    }
    ::closedir(directory);
    return found;
}

}  // namespace

DirectoryReader::DirectoryReader(const std::string& prefix) : directory_(::opendir(openablePath(prefix)))
{
    if (!directory_)
        refuseCommand(message::naming(message::pathNotFound, prefix));
}

DirectoryReader::~DirectoryReader()
{
    ::closedir(asDir(directory_));
}

std::optional<std::string_view> DirectoryReader::next()
{
    while (dirent* entry = ::readdir(asDir(directory_))) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        current_ = entry;
        return name;
    }
    current_ = nullptr;
    return std::nullopt;
}

EntryKind DirectoryReader::kindOfCurrent()
{
    auto entry = static_cast<const dirent*>(current_);
    if (entry->d_type == DT_REG)
        return EntryKind::file;
    if (entry->d_type == DT_DIR)
        return EntryKind::directory;
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
        return EntryKind::other;
    struct stat status;
    if (::fstatat(::dirfd(asDir(directory_)), entry->d_name, &status, 0) != 0)
        return EntryKind::other;  // a dangling link
    if (S_ISREG(status.st_mode))
        return EntryKind::file;
    return S_ISDIR(status.st_mode) ? EntryKind::directory : EntryKind::other;
}

std::optional<std::string> findDirectory(const std::string& directoryPart)
{
    if (directoryPart.empty() || isDirectory(directoryPart))
        return directoryPart;
    // Only a lower-cased selection that misses a mixed-case directory gets here; walk it
    // component by component.
    std::string found = directoryPart.front() == '/' ? "/" : "";
    std::size_t start = found.size();
    while (start < directoryPart.size()) {
        std::size_t end = directoryPart.find('/', start);
        std::string_view component = std::string_view(directoryPart).substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string exact = found + std::string(component);
        if (component == "." || component == ".." || isDirectory(exact)) {
            found = exact + "/";
            continue;
        }
        auto match = directoryIgnoringCase(found, component);
        if (!match)
            return std::nullopt;
        found += *match + "/";
    }
    return found;
}

}  // namespace topscan::shell
