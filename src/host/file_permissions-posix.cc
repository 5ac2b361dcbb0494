/*
 * Both setters go through changeBits, which opens the name once and then reads and changes the
 * mode on that one descriptor, so the file examined is the file changed even if the name is
 * replaced meanwhile. bitsOf works by name instead and changes nothing.
 */
#include "host/file_permissions-posix.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>

#include "host/system_calls-posix.h"

namespace topscan::host {

namespace {
constexpr std::uint32_t permissionBits = 0777;
constexpr std::uint32_t ownerBits = 0700;
constexpr std::uint32_t ownerReadWrite = 0600;
}  // namespace

std::optional<std::uint32_t> PosixFilePermissions::bitsOf(const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const auto status = posix::stat(path);
    if (!status || status->kind != posix::FileKind::regular)
        return std::nullopt;
    return status->permissions & permissionBits;
}

template <typename Change>
bool PosixFilePermissions::changeBits(const std::string& name, Change change)
{
    // Read only, never through a link, never waiting for a FIFO: the name is one of the program's
    // own, which it has just opened or written as a regular file.
    const auto opened = posix::openWithFlags(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!opened)
        return opened.error().code == ENOENT;  // nothing there: nothing anyone could read
    const int fd = opened.value();
    // Anything but a regular file is left as it is and still answers true.
    bool changed = true;
    if (const auto status = posix::fstat(fd); !status) {
        changed = false;
    } else if (status->kind == posix::FileKind::regular) {
        // Set-id and sticky bits are kept in the comparison: 04644 differs from a wanted 0644, so
        // the set-id bit is dropped.
        const std::uint32_t current = status->permissions & 07777;
        const std::uint32_t wanted = change(current);
        if (wanted != current)
            changed = static_cast<bool>(posix::fchmod(fd, wanted));
    }
    posix::close(fd);
    return changed;
}

bool PosixFilePermissions::narrowTo(const std::string& name, std::uint32_t allowed)
{
    return changeBits(name, [allowed](std::uint32_t current) {
        // The mask reaches group and other bits only: with 0640 allowed it is 037, and 0666
        // becomes 0640.
        return current & ~(permissionBits & ~ownerBits & ~allowed);
    });
}

std::optional<std::uint32_t> PosixFilePermissions::bitsOfACopyOf(std::uint32_t sourceBits) const
{
    // Owner bits are added after the umask, so it cannot remove them: 0444 under umask 022 gives
    // 0644.
    return ((sourceBits & permissionBits) & ~fileCreationMask_) | ownerReadWrite;
}

bool PosixFilePermissions::setAsCopyOf(const std::string& name, std::uint32_t sourceBits)
{
    const std::uint32_t wanted = *bitsOfACopyOf(sourceBits);
    return changeBits(name, [wanted](std::uint32_t) { return wanted; });
}

}  // namespace topscan::host
