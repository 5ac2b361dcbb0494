#include "host/host-posix.h"

#include <csignal>

#include "host/start_signals-posix.h"

extern char** environ;

namespace topscan::host {

namespace {
std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}
}  // namespace

PosixHost::PosixHost(int argc, char** argv, BundledInterpreter bundledInterpreter,
                     std::atomic<bool>& interpreterInterrupted)
    : arguments_(argv + (argc > 0 ? 1 : 0), argv + argc),
      console_(currentEnvironment()),
      programs_(bundledInterpreter, interpreterInterrupted)
{
    noteSignalsFoundAtStart();
    // A closed pipe on standard output must not end the run: console output is not checked, and
    // the files still have to be closed with their data.
    std::signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the file layer reports
    // as a full disk, instead of killing the program with its buffered data. Children get the
    // default back.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::vector<std::string> PosixHost::environment()
{
    return currentEnvironment();
}

}  // namespace topscan::host
