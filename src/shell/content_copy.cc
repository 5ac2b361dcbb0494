#include "shell/content_copy.h"

#include "shell/command_refusal.h"
#include "shell/copy_target.h"
#include "shell/interruption.h"
#include "shell/messages.h"

#include <memory>

namespace topscan::shell {

namespace {

// Small enough that the break key is seen soon.
constexpr std::size_t bufferSize = std::size_t{128} << 10;

// TopScan copies thousands of files between the same two places; a way that the file systems
// there do not offer is tried once, not for every file.
struct OfferedWays {
    std::uint64_t sourceDevice = 0;
    std::string targetDirectory;
    bool known = false;
    system::KernelCopyWays ways;
};

system::KernelCopyWays& offeredWaysFor(const CopyEnds& ends)
{
    static OfferedWays remembered;
    if (!remembered.known || remembered.sourceDevice != ends.sourceDevice ||
        remembered.targetDirectory != ends.targetDirectory) {
        remembered = OfferedWays{ends.sourceDevice, ends.targetDirectory, true, {}};
    }
    return remembered.ways;
}

}  // namespace

std::uint64_t copyContents(const CopyEnds& ends, system::CopyMeans means)
{
    static std::unique_ptr<char[]> buffer(new char[bufferSize]);
    auto copied = system::copyContents(ends.sourceFd, ends.sourceSize, ends.targetFd,
                                       std::span<char>(buffer.get(), bufferSize), means, offeredWaysFor(ends),
                                       &stopIfInterrupted);
    if (copied)
        return copied.value();
    if (copied.error().side == system::CopySide::source)
        refuseCommand(texts::naming(texts::readFault, ends.sourceName));
    refuseWrite(copied.error().code, ends.targetName);
}

}  // namespace topscan::shell
