/*
 * Builds the Windows host and runs the main program on it, returning its result as exit status.
 */
#include "app/extraction.h"
#include "app/main_program.h"
#include "host/host-win32.h"
#include "system/program.h"

int main()
{
    topscan::host::Win32Host host;
    return topscan::runFromStartToExit(host, [](topscan::Run& run) { topscan::mainProgram(run, &topscan::extract); });
}
