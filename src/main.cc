#include "app/extraction.h"
#include "app/main_program.h"
#include "host/host-posix.h"
#include "shell/interpreter.h"
#include "shell/interruption.h"
#include "system/program.h"

int main(int argc, char** argv)
{
    topscan::host::PosixHost host(argc, argv, &topscan::shell::runCommandText, topscan::shell::interruptionRequested);
    return topscan::runFromStartToExit(host, [](topscan::Run& run) { topscan::mainProgram(run, &topscan::extract); });
}
