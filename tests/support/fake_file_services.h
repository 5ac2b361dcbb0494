// An in-memory file system for tests: files are byte strings, directories a set of paths, and
// any call can be scripted to answer otherwise than the files would ("the 2nd write to PATH
// stores 3 bytes", "opening PATH is refused with 5/32", "closing PATH meets a device failure").
// Every call is recorded, so a test can check which calls were made and with which sizes.
#pragma once

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace topscan::testing {

enum class FileCallKind { open, create, close, read, write, cut, seek, deviceInformation, remove, lock };

struct RecordedCall {
    FileCallKind kind;
    std::string path;  // the file the call concerned, also for calls by handle
    int handle = -1;
    std::size_t size = 0;  // bytes asked for by a read, handed over to a write
    host::Access access = host::Access::readOnly;
    std::string bytes;  // what a write handed over
};

class FakeFileServices : public host::FileServices {
public:
    // What one call answers instead of what the files would give.
    struct Script {
        FileCallKind kind;
        std::string path;
        int nth = 0;  // 0: every such call; n: only the n-th such call on that path
        std::optional<host::Access> access;
        std::optional<host::SystemFailure> answer;
        std::optional<std::size_t> storedBytes;  // a write that stores only this many bytes

        Script& answers(host::SystemFailure a) { answer = a; return *this; }
        Script& storesOnly(std::size_t bytes) { storedBytes = bytes; return *this; }
        Script& withAccess(host::Access a) { access = a; return *this; }
    };

    FakeFileServices() { setCurrentDirectory("/work"); }

    void setCurrentDirectory(const std::string& directory)
    {
        current_ = directory;
        addDirectory(directory);
    }
    void addDirectory(const std::string& path)
    {
        for (std::string at = path; !at.empty(); at = parentOf(at)) {
            directories_.insert(at);
            if (at == "/")
                break;
        }
    }
    void addFile(const std::string& path, std::string bytes = {})
    {
        addDirectory(parentOf(path));
        files_[path].bytes = std::move(bytes);
    }
    void addCharacterDevice(const std::string& path)
    {
        addFile(path);
        files_[path].characterDevice = true;
    }
    bool exists(const std::string& path) const { return files_.contains(path); }
    std::string contents(const std::string& path) const
    {
        const auto found = files_.find(path);
        return found == files_.end() ? std::string() : found->second.bytes;
    }
    std::size_t openHandleCount() const { return handles_.size(); }

    Script& on(FileCallKind kind, const std::string& path, int nth = 0)
    {
        scripts_.push_back(Script{kind, path, nth, {}, {}, {}});
        return scripts_.back();
    }

    std::vector<RecordedCall> calls;
    std::vector<RecordedCall> callsOf(FileCallKind kind, const std::string& path = {}) const
    {
        std::vector<RecordedCall> found;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(found), [&](const RecordedCall& call) {
            return call.kind == kind && (path.empty() || call.path == path);
        });
        return found;
    }

    // Full paths as the POSIX host spells them, with room for any path the tests make.
    host::FullPath fullPath(std::string_view name) override
    {
        return host::slashedFullPath(name, current_, longestPath);
    }
    static constexpr std::size_t longestPath = 4095;

    host::HandleAnswer open(const std::string& path, host::Access access) override
    {
        record({FileCallKind::open, path, -1, 0, access, {}});
        if (const Script* script = scripted(FileCallKind::open, path, access); script && script->answer)
            return *script->answer;
        if (directories_.contains(path))
            return host::SystemAnswer::refusal(host::refusal::accessDenied);
        if (!files_.contains(path))
            return missing(path);
        return openHandle(path, access);
    }

    // As DOS makes it: the opening; for a missing file the create call, the closing of its
    // handle and the opening again, each recorded and scriptable on its own.
    host::OpeningAnswer openCreatingMissing(const std::string& path, host::Access access) override
    {
        const host::HandleAnswer first = open(path, access);
        if (first.outcome != host::SystemAnswer::Outcome::refused || first.code != host::refusal::fileNotFound)
            return {first, host::OpeningStep::opening};
        const host::HandleAnswer created = create(path);
        if (!created.done())
            return {created, host::OpeningStep::creating};
        const host::SystemAnswer closed = close(created.value());
        if (!closed.done())
            return {*closed.failure(), host::OpeningStep::closingAfterCreating};
        return {open(path, access), host::OpeningStep::openingAfterCreating};
    }

    // An empty file, opened read/write (DOS's create call).
    host::HandleAnswer create(const std::string& path)
    {
        record({FileCallKind::create, path, -1, 0, host::Access::readWrite, {}});
        if (const Script* script = scripted(FileCallKind::create, path); script && script->answer)
            return *script->answer;
        if (!directories_.contains(parentOf(path)))
            return host::SystemAnswer::refusal(host::refusal::pathNotFound);
        if (directories_.contains(path))
            return host::SystemAnswer::refusal(host::refusal::accessDenied);
        files_[path].bytes.clear();
        return openHandle(path, host::Access::readWrite);
    }

    // The handle is gone whatever the answer, as on this host.
    host::SystemAnswer close(int handle) override
    {
        const auto found = handles_.find(handle);
        if (found == handles_.end())
            return host::SystemAnswer::refusal(invalidHandle);
        const std::string path = found->second.path;
        handles_.erase(found);
        record({FileCallKind::close, path, handle, 0, host::Access::readOnly, {}});
        if (const Script* script = scripted(FileCallKind::close, path); script && script->answer)
            return *script->answer;
        return host::SystemAnswer::success();
    }

    host::ByteCountAnswer read(int handle, char* buffer, std::size_t size) override
    {
        auto [open, answer] = beginHandleCall(FileCallKind::read, handle, size);
        if (answer)
            return *answer;
        if (open->access == host::Access::writeOnly)
            return host::SystemAnswer::refusal(host::refusal::accessDenied);
        const std::string& bytes = files_[open->path].bytes;
        const std::size_t count = open->position >= bytes.size() ? 0 : std::min(size, bytes.size() - open->position);
        bytes.copy(buffer, count, open->position);
        open->position += count;
        return host::ByteCountAnswer::of(count);
    }

    host::ByteCountAnswer write(int handle, const char* bytes, std::size_t size) override
    {
        OpenFile* open = find(handle);
        if (!open)
            return host::SystemAnswer::refusal(invalidHandle);
        record({FileCallKind::write, open->path, handle, size, open->access, std::string(bytes, size)});
        std::size_t stored = size;
        if (const Script* script = scripted(FileCallKind::write, open->path)) {
            if (script->answer)
                return *script->answer;
            if (script->storedBytes)
                stored = std::min(size, *script->storedBytes);
        }
        if (open->access == host::Access::readOnly)
            return host::SystemAnswer::refusal(host::refusal::accessDenied);
        FakeFile& file = files_[open->path];
        if (file.characterDevice)
            return host::ByteCountAnswer::of(stored);
        if (file.bytes.size() < open->position)
            file.bytes.resize(open->position, '\0');
        file.bytes.replace(open->position, std::min(stored, file.bytes.size() - open->position), bytes, stored);
        open->position += stored;
        return host::ByteCountAnswer::of(stored);
    }

    host::SystemAnswer cutAtCurrentPosition(int handle) override
    {
        auto [open, answer] = beginHandleCall(FileCallKind::cut, handle);
        if (answer)
            return *answer;
        if (open->access == host::Access::readOnly)
            return host::SystemAnswer::refusal(host::refusal::accessDenied);
        FakeFile& file = files_[open->path];
        if (!file.characterDevice)
            file.bytes.resize(open->position);
        return host::SystemAnswer::success();
    }

    host::PositionAnswer seek(int handle, std::int64_t offset, host::SeekOrigin origin) override
    {
        auto [open, answer] = beginHandleCall(FileCallKind::seek, handle);
        if (answer)
            return *answer;
        std::int64_t base = 0;
        if (origin == host::SeekOrigin::current)
            base = static_cast<std::int64_t>(open->position);
        else if (origin == host::SeekOrigin::end)
            base = static_cast<std::int64_t>(files_[open->path].bytes.size());
        if (base + offset < 0)
            return host::SystemAnswer::refusal(invalidFunction);
        open->position = static_cast<std::size_t>(base + offset);
        return host::PositionAnswer::of(base + offset);
    }

    host::DeviceInformationAnswer deviceInformation(int handle) override
    {
        auto [open, answer] = beginHandleCall(FileCallKind::deviceInformation, handle);
        if (answer)
            return *answer;
        const bool characterDevice = files_[open->path].characterDevice;
        return host::DeviceInformationAnswer::of({characterDevice ? host::device_information::isCharacterDevice : 0});
    }

    host::SystemAnswer remove(const std::string& path) override
    {
        record({FileCallKind::remove, path, -1, 0, host::Access::readOnly, {}});
        if (const Script* script = scripted(FileCallKind::remove, path); script && script->answer)
            return *script->answer;
        if (!files_.contains(path))
            return missing(path);
        files_.erase(path);
        return host::SystemAnswer::success();
    }

    bool isDirectory(const std::string& name) override
    {
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        if (!path.starts_with('/'))
            path = current_ + "/" + path;
        return directories_.contains(path);
    }

    // POSIX's rules unless a test sets Windows' through `naming` and `rules`.
    host::DirectoryNaming directoryNaming() const override { return naming; }
    host::NameRules nameRules() const override { return rules; }

    // Recorded under the current directory's path; script it to play another run holding it.
    host::SystemAnswer lockCurrentDirectory() override
    {
        record({FileCallKind::lock, current_, -1, 0, host::Access::readOnly, {}});
        if (const Script* script = scripted(FileCallKind::lock, current_); script && script->answer)
            return *script->answer;
        return host::SystemAnswer::success();
    }

    // The fake knows no links: a file has one path.
    bool sameFile(int handle, int otherHandle) override
    {
        const OpenFile* one = find(handle);
        const OpenFile* other = find(otherHandle);
        return one && other && one->path == other->path;
    }

    host::DirectoryNaming naming = host::posixDirectoryNaming;
    host::NameRules rules = host::posixNameRules;

private:
    static constexpr std::uint16_t invalidFunction = 1;
    static constexpr std::uint16_t invalidHandle = 6;

    struct FakeFile {
        std::string bytes;
        bool characterDevice = false;
    };
    struct OpenFile {
        std::string path;
        host::Access access;
        std::size_t position = 0;
    };

    static std::string parentOf(const std::string& path)
    {
        const std::size_t separator = path.find_last_of('/');
        return separator == 0 || separator == std::string::npos ? "/" : path.substr(0, separator);
    }

    host::SystemFailure missing(const std::string& path) const
    {
        return host::SystemAnswer::refusal(directories_.contains(parentOf(path)) ? host::refusal::fileNotFound
                                                                                 : host::refusal::pathNotFound);
    }

    host::HandleAnswer openHandle(const std::string& path, host::Access access)
    {
        const int handle = nextHandle_++;
        handles_[handle] = OpenFile{path, access, 0};
        return host::HandleAnswer::of(handle);
    }

    OpenFile* find(int handle)
    {
        const auto found = handles_.find(handle);
        return found == handles_.end() ? nullptr : &found->second;
    }

    // How a call on a handle begins: a handle that is not open is refused, the call is recorded,
    // and a scripted answer stands in for the fake's own. `answer` is empty when the fake answers.
    struct HandleCall {
        OpenFile* open;
        std::optional<host::SystemFailure> answer;
    };
    HandleCall beginHandleCall(FileCallKind kind, int handle, std::size_t size = 0)
    {
        OpenFile* open = find(handle);
        if (!open)
            return {nullptr, host::SystemAnswer::refusal(invalidHandle)};
        record({kind, open->path, handle, size, open->access, {}});
        if (const Script* script = scripted(kind, open->path); script && script->answer)
            return {open, *script->answer};
        return {open, std::nullopt};
    }

    void record(RecordedCall call)
    {
        ++callCounts_[{call.kind, call.path}];
        calls.push_back(std::move(call));
    }

    const Script* scripted(FileCallKind kind, const std::string& path, std::optional<host::Access> access = {})
    {
        const int count = callCounts_[{kind, path}];
        for (const Script& script : scripts_) {
            if (script.kind == kind && script.path == path && (script.nth == 0 || script.nth == count)
                && (!script.access || script.access == access))
                return &script;
        }
        return nullptr;
    }

    std::string current_;
    std::set<std::string> directories_;
    std::map<std::string, FakeFile> files_;
    std::map<int, OpenFile> handles_;
    int nextHandle_ = 5;  // 0 to 4 are the standard devices
    std::deque<Script> scripts_;  // stays put while tests hold on to a Script
    std::map<std::pair<FileCallKind, std::string>, int> callCounts_;
};

}  // namespace topscan::testing
