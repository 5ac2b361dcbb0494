/*
 * Takes the machine through version, floating point, memory, console and text storage in turn; a
 * step that fails throws, so the later ones do not run.
 */
#include "system/startup.h"

#include "system/ending.h"
#include "system/fatal_report.h"
#include "text/string_space.h"

namespace topscan {

namespace {
constexpr int floatingPointNotLoaded = 2;
constexpr int divideFaultAtStart = 3;

void checkVersion(const host::OperatingSystemVersion& version)
{
    // Major versions below 2 have already ended the run in startUp, so this refuses 2.0 to 2.9 and
    // lets 2.10 and 3.0 through.
    if (version.major == 2 && version.minor < 10)
        raiseFailure(failure::startupDosVersion);
}

void claimFarMemory(host::MachineServices& machine)
{
    switch (machine.claimFarMemory()) {
    case host::MemoryAnswer::granted:
        return;
    case host::MemoryAnswer::notEnough:
    // Destroyed control blocks share the report for too little memory here, whereas after a
    // command the two are told apart.
    case host::MemoryAnswer::controlBlocksDestroyed:
        raiseFailure(failure::startupDosMemoryArena);
    case host::MemoryAnswer::otherError:
        raiseFailure(failure::startupFarHeapCorrupt);
    }
}
}  // namespace

void startUp(Run& run)
{
    auto& machine = run.host.machine();
    auto version = machine.operatingSystemVersion();
    // Comes before floating point is started: this ending writes no report and closes no files.
    if (version.major < 2)
        throw RunEnded{Ending::tooOldToStart};

    // Until the program's own divide handler is in place, a divide fault can only be reported as
    // the fatal run-time error.
    try {
        if (!machine.startFloatingPoint())
            reportFatal(run, floatingPointNotLoaded);
        checkVersion(version);
    } catch (const host::DivideFault&) {
        reportFatal(run, divideFaultAtStart);
    }

    if (!machine.dataAreaFits())
        raiseFailure(failure::startupNotEnoughMemory);
    claimFarMemory(machine);
    run.console.detect();

    std::size_t textStorage = machine.textStorageSize();
    if (textStorage == 0)
        raiseFailure(failure::outOfMemory);
    StringSpace::setCapacity(textStorage);
}

}  // namespace topscan
