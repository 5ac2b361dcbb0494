// A machine whose answers tests set: by default a modern system that grants everything.
#pragma once

#include "app/text/string_space.h"
#include "host/host.h"

namespace topscan::testing {

class FakeMachineServices : public host::MachineServices {
public:
    host::OperatingSystemVersion version{7, 10};

    host::OperatingSystemVersion operatingSystemVersion() override { return version; }
    bool dataAreaFits() override { return true; }
    host::MemoryAnswer claimFarMemory() override { return host::MemoryAnswer::granted; }
    host::MemoryAnswer reclaimMemoryAfterCommand() override { return host::MemoryAnswer::granted; }
    std::size_t textStorageSize() override { return StringSpace::defaultCapacity; }
    bool startFloatingPoint() override { return true; }
};

}  // namespace topscan::testing
