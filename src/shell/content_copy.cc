#include "shell/content_copy.h"

#include "shell/command_refusal.h"
#include "shell/interruption.h"
#include "shell/messages.h"
#include "shell/copy_target.h"

#include <cerrno>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace topscan::shell {

namespace {

// Large enough that a big file costs few calls, small enough that the break key is seen soon.
constexpr std::uint64_t rangeCopyChunk = std::uint64_t{64} << 20;
constexpr std::size_t bufferSize = std::size_t{128} << 10;

// TopScan copies thousands of files between the same two places; a way that the file systems
// there do not offer is tried once, not for every file.
struct RefusedWays {
    dev_t sourceDevice = 0;
    std::string targetDirectory;
    bool known = false;
    bool noReflink = false;
    bool noRangeCopy = false;
};

RefusedWays& refusedWaysFor(const CopyEnds& ends)
{
    static RefusedWays remembered;
    if (!remembered.known || remembered.sourceDevice != ends.sourceDevice ||
        remembered.targetDirectory != ends.targetDirectory) {
        remembered = RefusedWays{ends.sourceDevice, ends.targetDirectory, true, false, false};
    }
    return remembered;
}

// The error numbers with which a file system says it does not do this kind of copy at all.
bool meansNotOffered(int error)
{
    return error == EOPNOTSUPP || error == ENOTTY || error == EXDEV || error == EINVAL || error == ENOSYS ||
           error == ETXTBSY || error == EPERM;
}

enum class RangeCopy { done, notOffered };

RangeCopy copyInKernel(const CopyEnds& ends)
{
    std::uint64_t copied = 0;
    while (copied < ends.sourceSize) {
        std::uint64_t chunk = ends.sourceSize - copied < rangeCopyChunk ? ends.sourceSize - copied : rangeCopyChunk;
        ssize_t moved = ::copy_file_range(ends.sourceFd, nullptr, ends.targetFd, nullptr, chunk, 0);
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            if (copied == 0 && meansNotOffered(errno))
                return RangeCopy::notOffered;
            refuseWrite(errno, ends.targetName);
        }
        if (moved == 0)
            break;  // the source became shorter since it was opened
        copied += static_cast<std::uint64_t>(moved);
        stopIfInterrupted();
    }
    return RangeCopy::done;
}

// Also the way for files whose size says 0 although reading gives bytes (generated files).
void copyByReading(const CopyEnds& ends)
{
    static std::unique_ptr<char[]> buffer(new char[bufferSize]);
    while (true) {
        ssize_t got = ::read(ends.sourceFd, buffer.get(), bufferSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            refuseCommand(message::naming(message::readFault, ends.sourceName));
        if (got == 0)
            return;
        for (ssize_t done = 0; done < got;) {
            ssize_t written = ::write(ends.targetFd, buffer.get() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                refuseWrite(written < 0 ? errno : ENOSPC, ends.targetName);
            done += written;
        }
        stopIfInterrupted();
    }
}

}  // namespace

void copyContents(const CopyEnds& ends)
{
    if (ends.sourceSize == 0) {
        copyByReading(ends);
        return;
    }
    RefusedWays& refused = refusedWaysFor(ends);
    if (!refused.noReflink) {
        if (::ioctl(ends.targetFd, FICLONE, ends.sourceFd) == 0)
            return;
        if (meansNotOffered(errno))
            refused.noReflink = true;
    }
    if (!refused.noRangeCopy) {
        if (copyInKernel(ends) == RangeCopy::done)
            return;
        refused.noRangeCopy = true;
    }
    copyByReading(ends);
}

}  // namespace topscan::shell
