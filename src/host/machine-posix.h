#pragma once

#include "host/host.h"

namespace topscan::host {

// A modern host: a current operating-system version, and memory that is always there.
class PosixMachine final : public MachineServices {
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
