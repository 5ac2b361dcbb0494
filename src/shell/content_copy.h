// Moving a file's bytes with as little work as the kernel allows: a reflink where the file system
// shares extents, else the in-kernel copy, else plain reads and writes.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace topscan::shell {

struct CopyEnds {
    int sourceFd;
    const std::string& sourceName;
    dev_t sourceDevice;
    std::uint64_t sourceSize;  // as found when the source was opened
    int targetFd;
    const std::string& targetName;
    const std::string& targetDirectory;  // "" or ending in "/", where the new bytes go
};

// Copies the source's bytes onto the (empty) target. Stops with a message when reading or writing
// fails or the break key was pressed; the caller's copy target then removes what was written.
void copyContents(const CopyEnds&);

}  // namespace topscan::shell
