// File services on this host's real file system. Handles are file descriptors, opened
// close-on-exec so that a command interpreter started later does not inherit them, and only ever
// on regular files.
#pragma once

#include "host/host.h"
#include "host/system_calls-posix.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace topscan::host {

class PosixFileServices final : public FileServices {
public:
    PosixFileServices() = default;
    PosixFileServices(const PosixFileServices&) = delete;
    PosixFileServices& operator=(const PosixFileServices&) = delete;
    ~PosixFileServices() override;

    FullPath fullPath(std::string_view name) override;
    std::string currentDirectory();  // absolute, without a trailing separator
    HandleAnswer open(const std::string& path, Access) override;
    OpeningAnswer openCreatingMissing(const std::string& path, Access) override;
    SystemAnswer close(int handle) override;
    ByteCountAnswer read(int handle, char* buffer, std::size_t size) override;
    ByteCountAnswer write(int handle, const char* bytes, std::size_t size) override;
    SystemAnswer cutAtCurrentPosition(int handle) override;
    PositionAnswer seek(int handle, std::int64_t offset, SeekOrigin) override;
    DeviceInformationAnswer deviceInformation(int handle) override;
    SystemAnswer remove(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    DirectoryNaming directoryNaming() const override { return posixDirectoryNaming; }
    NameRules nameRules() const override { return posixNameRules; }
    SystemAnswer lockCurrentDirectory() override;
    bool sameFile(int handle, int otherHandle) override;

private:
    // What an opening learnt of its file, kept so that the questions asked of an open handle later
    // (its kind, whether two handles reach one file) take no further system call each.
    struct OpenedFile {
        std::uint64_t device;
        std::uint64_t inode;
        bool characterDevice;
        // A regular file's size when it was opened, or where a cut through this handle left it.
        std::optional<std::uint64_t> sizeAtOpening;
        // The bytes written through this handle while it has only been written, front to back from
        // the start: where it stands then, without asking the system. Unknown after a read or a
        // positioning.
        std::optional<std::uint64_t> writtenFromStart = 0;
        // A positioning at the end that was answered from sizeAtOpening but not yet made: where
        // the handle stands for the program. Made before the next read, write or cut.
        std::optional<std::uint64_t> deferredPosition;
    };

    HandleAnswer openDescriptor(const std::string& path, int flags, bool creating);
    const OpenedFile* openedFile(int handle) const;
    OpenedFile* openedFile(int handle);
    void remember(int handle, const OpenedFile&);
    void forget(int handle);
    void positionMoved(int handle);
    void written(int handle, std::size_t count);
    // Makes a deferred positioning; a refusal when the system refuses it.
    SystemAnswer makeDeferredPositioning(int handle);
    bool isCharacterDevice(int handle) const;
    SystemFailure transferAnswer(CallError, int handle) const;
    // Removes what stands at `path`, a name the program may not open as it is.
    SystemAnswer takeAway(const std::string& path);
    SystemAnswer markedEmptyNow(int handle, std::uint64_t size);
    bool inCurrentDirectory(const std::string& path);

    std::vector<std::optional<OpenedFile>> opened_;  // by handle
    const std::uint32_t user_ = posix::effectiveUser();  // whose files this process writes as its own
    int directoryLock_ = -1;  // the descriptor of the current directory that holds the lock
};

}  // namespace topscan::host
