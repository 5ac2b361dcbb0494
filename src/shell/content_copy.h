// Moving a file's bytes for copy: the kernel's ways where the file systems at both ends offer them,
// remembered between copies, else plain reads and writes.
#pragma once

#include "shell/system_calls-posix.h"

#include <cstdint>
#include <memory>
#include <string>

namespace topscan::shell {

struct CopyEnds {
    int sourceFd;
    const std::string& sourceName;
    std::uint64_t sourceDevice;
    std::uint64_t sourceSize;       // as found when the source was opened
    std::uint64_t sourceAllocated;  // the same; below the size when the source has holes
    int targetFd;
    const std::string& targetName;
    const std::string& targetDirectory;  // "" or ending in "/", where the new bytes go
};

// Owned by a session: the buffer that plain reads and writes go through, and which of the
// kernel's ways the file systems of the last two places turned down. TopScan copies thousands of
// files between the same two places; a way they do not offer is tried once, not for every file.
class ContentCopier {
public:
    // Copies the source's bytes onto the target from its start and returns how many it received.
    // A source with holes keeps them in the copy (as "cp --sparse=auto" does). Stops with a message when reading or writing fails or the break key was pressed; the
    // caller's copy target then removes what was written. `readAndWriteOnly` leaves the kernel's
    // ways out.
    std::uint64_t copy(const CopyEnds&, system::CopyMeans = system::CopyMeans::kernelWhereOffered);

private:
    system::KernelCopyWays& offeredWaysFor(const CopyEnds&);

    std::unique_ptr<char[]> buffer_;
    std::uint64_t sourceDevice_ = 0;
    std::string targetDirectory_;
    bool waysKnown_ = false;
    system::KernelCopyWays ways_;
};

}  // namespace topscan::shell
