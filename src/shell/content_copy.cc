/*
 * Chooses between a copy that keeps holes and one that may use the kernel's ways, and turns a
 * failure into a thrown refusal. The buffer and the remembered ways carry over to the next copy.
 */
#include "shell/content_copy.h"

#include "base/named_message.h"
#include "shell/command_refusal.h"
#include "shell/copy_target.h"
#include "shell/interruption.h"
#include "shell/messages.h"

namespace topscan::shell {

namespace {

// Small enough that the break key is seen soon.
constexpr std::size_t bufferSize = std::size_t{128} << 10;

}  // namespace

system::KernelCopyWays& ContentCopier::offeredWaysFor(const CopyEnds& ends)
{
    // One pair is remembered, so copies alternating between two target directories start afresh
    // each time.
    if (!waysKnown_ || sourceDevice_ != ends.sourceDevice || targetDirectory_ != ends.targetDirectory) {
        sourceDevice_ = ends.sourceDevice;
        targetDirectory_ = ends.targetDirectory;
        waysKnown_ = true;
        ways_ = {};
    }
    return ways_;
}

// A source of 1000000 bytes with 4096 allocated keeps its holes by default; with
// `readAndWriteOnly` it goes through copyContents instead.
std::uint64_t ContentCopier::copy(const CopyEnds& ends, system::CopyMeans means)
{
    if (!buffer_)
        buffer_.reset(new char[bufferSize]);
    const std::span<char> buffer(buffer_.get(), bufferSize);
    // The kernel's ways would fill the holes in: a sparse file of terabytes would fill the disk.
    auto copied = ends.sourceAllocated < ends.sourceSize && means == system::CopyMeans::kernelWhereOffered
                      ? system::copyKeepingHoles(ends.sourceFd, ends.targetFd, buffer, &stopIfInterrupted)
                      : system::copyContents(ends.sourceFd, ends.sourceSize, ends.targetFd, buffer, means,
                                             offeredWaysFor(ends), &stopIfInterrupted);
    if (copied)
        return copied.value();
    // A read failure gets one message whatever its code; a target's code chooses among several.
    if (copied.error().side == system::CopySide::source)
        refuseCommand(base::namedMessage(texts::readFault, ends.sourceName));
    refuseWrite(copied.error().code, ends.targetName);
}

}  // namespace topscan::shell
