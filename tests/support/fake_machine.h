// A machine whose answers tests set: by default a modern system that grants everything.
#pragma once

#include "host/host.h"
#include "text/string_space.h"

namespace topscan::testing {

// Each answer is read from a public field at the time of the call, so a test can change it between
// calls; only the floating-point start also keeps a count and can throw.
class FakeMachine final : public host::MachineServices {
public:
    host::OperatingSystemVersion operatingSystemVersion() override { return version; }
    bool dataAreaFits() override { return dataAreaFitsAnswer; }
    host::MemoryAnswer claimFarMemory() override { return farMemory; }
    host::MemoryAnswer reclaimMemoryAfterCommand() override { return memoryAfterCommand; }
    std::size_t textStorageSize() override { return textStorage; }
    bool startFloatingPoint() override
    {
        // Counted before the throw, so a start that faults also uses up one of those that work.
        ++floatingPointStarts;
        if (divideFaultAtStart)
            throw host::DivideFault{};
        // With floatingPointStartsThatWork at 1, the first call compares 1 <= 1 and succeeds, the
        // second 2 <= 1 and fails.
        return floatingPointStarts <= floatingPointStartsThatWork;
    }

    host::OperatingSystemVersion version{7, 10};
    // Not cleared by the throw: starts keep faulting until the test resets it.
    bool divideFaultAtStart = false;
    bool dataAreaFitsAnswer = true;
    host::MemoryAnswer farMemory = host::MemoryAnswer::granted;
    host::MemoryAnswer memoryAfterCommand = host::MemoryAnswer::granted;
    std::size_t textStorage = StringSpace::defaultCapacity;
    int floatingPointStartsThatWork = 1000000;
    int floatingPointStarts = 0;
};

}  // namespace topscan::testing
