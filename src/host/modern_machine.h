// The machine services of any current operating system, the same on every host: a version
// above every limit the program checks, and memory that is always there. What a DOS machine
// could refuse (an old version, a damaged memory arena) is reached only through the test fakes.
#pragma once

#include "host/host.h"

namespace topscan::host {

class ModernMachine final : public MachineServices {
public:
    static constexpr std::size_t textStorageBytes = 4 * 1024 * 1024;

    OperatingSystemVersion operatingSystemVersion() override { return {7, 10}; }
    bool dataAreaFits() override { return true; }
    MemoryAnswer claimFarMemory() override { return MemoryAnswer::granted; }
    MemoryAnswer reclaimMemoryAfterCommand() override { return MemoryAnswer::granted; }
    std::size_t textStorageSize() override { return textStorageBytes; }
    bool startFloatingPoint() override { return true; }
};

}  // namespace topscan::host
