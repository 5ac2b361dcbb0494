// Moving a file's bytes for copy: the kernel's ways where the file systems at both ends offer them,
// remembered between copies, else plain reads and writes.
#pragma once

#include "shell/system_calls-posix.h"

#include <cstdint>
#include <string>

namespace topscan::shell {

struct CopyEnds {
    int sourceFd;
    const std::string& sourceName;
    std::uint64_t sourceDevice;
    std::uint64_t sourceSize;  // as found when the source was opened
    int targetFd;
    const std::string& targetName;
    const std::string& targetDirectory;  // "" or ending in "/", where the new bytes go
};

// Copies the source's bytes onto the target from its start and returns how many it received. Stops
// with a message when reading or writing fails or the break key was pressed; the caller's copy
// target then removes what was written. `readAndWriteOnly` leaves the kernel's ways out.
std::uint64_t copyContents(const CopyEnds&, system::CopyMeans = system::CopyMeans::kernelWhereOffered);

}  // namespace topscan::shell
