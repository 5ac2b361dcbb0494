#include "shell/directory_entries.h"

#include "base/ascii_case.h"
#include "shell/command_refusal.h"
#include "shell/messages.h"
#include "shell/name_pattern.h"

namespace topscan::shell {

namespace {

std::string openablePath(const std::string& prefix)
{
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
    refuseCommand(texts::naming(texts::readFault, openablePath(prefix)));
}

std::optional<std::string> directoryIgnoringCase(const std::string& parent, std::string_view component)
{
    auto directory = system::Directory::open(openablePath(parent));
    if (!directory)
        return std::nullopt;
    std::optional<std::string> found;
    while (true) {
        auto entry = directory->next();
        if (!entry)
            refuseRead(parent);
        if (!entry.value())
            break;
        std::string_view name = entry.value()->name;
        if (!base::equalIgnoringAsciiCase(name, component) || (found && !comesBeforeInListing(name, *found)))
            continue;
        auto status = directory->statusOf(name);
        if (status && status->kind == system::FileKind::directory)
            found = std::string(name);
    }
    return found;
}

system::Directory openOrRefuse(const std::string& prefix)
{
    auto directory = system::Directory::open(openablePath(prefix));
    if (!directory)
        refuseCommand(texts::naming(texts::pathNotFound, prefix));
    return std::move(directory.value());
}

}  // namespace

DirectoryReader::DirectoryReader(const std::string& prefix) : prefix_(prefix), directory_(openOrRefuse(prefix)) {}

std::optional<std::string_view> DirectoryReader::next()
{
    while (true) {
        auto entry = directory_.next();
        if (!entry)
            refuseRead(prefix_);
        if (!entry.value())
            break;
        std::string_view name = entry.value()->name;
        if (name == "." || name == "..")
            continue;
        current_ = *entry.value();
        return name;
    }
    current_.reset();
    return std::nullopt;
}

EntryKind DirectoryReader::kindOfCurrent()
{
    if (current_->type == system::EntryType::regular)
        return EntryKind::file;
    if (current_->type == system::EntryType::directory)
        return EntryKind::directory;
    if (current_->type == system::EntryType::other)
        return EntryKind::other;
    auto status = directory_.statusOf(current_->name);
    if (!status)
        return EntryKind::other;  // a dangling link
    if (status->kind == system::FileKind::regular)
        return EntryKind::file;
    return status->kind == system::FileKind::directory ? EntryKind::directory : EntryKind::other;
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
