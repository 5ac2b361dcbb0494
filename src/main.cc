/*
 * Builds the bundled interpreter and the POSIX host as locals of main, so both outlive the run
 * that is handed their addresses or references.
 */
#include "app/extraction.h"
#include "app/main_program.h"
#include "bundled_interpreter.h"
#include "host/host-posix.h"
#include "system/program.h"

int main(int argc, char** argv)
{
    topscan::BundledInterpreter bundledInterpreter;
    topscan::host::PosixHost host(argc, argv);
    return topscan::runFromStartToExit(
        host, [](topscan::Run& run) { topscan::mainProgram(run, &topscan::extract); }, &bundledInterpreter);
}
