#include "app/extraction.h"
#include "app/main_program.h"
#include "host/host-posix.h"
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "shell/output.h"
#include "system/program.h"

namespace {

int runBundledCommand(std::string_view commandText, topscan::host::CommandTarget target)
{
    using topscan::shell::TargetUse;
    return topscan::shell::runCommandText(
        commandText, target == topscan::host::CommandTarget::scratch ? TargetUse::scratch : TargetUse::keptWhole);
}

}  // namespace

int main(int argc, char** argv)
{
    topscan::shell::holdStandardOutputLines();
    topscan::host::PosixHost host(argc, argv, &runBundledCommand, topscan::shell::interruptionRequested,
                                  &topscan::shell::writeHeldLines);
    return topscan::runFromStartToExit(host, [](topscan::Run& run) { topscan::mainProgram(run, &topscan::extract); });
}
