#include "app/extraction.h"
#include "app/main_program.h"
#include "host/host-posix.h"
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "shell/session.h"
#include "system/program.h"

namespace {

// The bundled interpreter's session for this run, owned by main; the host is handed plain
// functions, which reach it here.
topscan::shell::Session* bundledSession = nullptr;

int runBundledCommand(std::string_view commandText, topscan::host::CommandTarget target)
{
    using topscan::shell::TargetUse;
    return topscan::shell::runCommandText(
        *bundledSession, commandText,
        target == topscan::host::CommandTarget::scratch ? TargetUse::scratch : TargetUse::keptWhole);
}

void writeHeldLines()
{
    bundledSession->output.writeHeldLines();
}

}  // namespace

int main(int argc, char** argv)
{
    topscan::shell::Session session;
    bundledSession = &session;
    session.output.holdStandardOutputLines();
    topscan::host::PosixHost host(argc, argv, &runBundledCommand, topscan::shell::interruptionRequested,
                                  &writeHeldLines);
    return topscan::runFromStartToExit(host, [](topscan::Run& run) { topscan::mainProgram(run, &topscan::extract); });
}
