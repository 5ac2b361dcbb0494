#include "host/host-posix.h"

#include "host/process_environment-posix.h"

#include <csignal>

#include "base/code_page.h"
#include "host/start_signals-posix.h"

namespace topscan::host {

PosixHost::PosixHost(int argc, char** argv)
    : arguments_(argv + (argc > 0 ? 1 : 0), argv + argc),
      console_(processEnvironment()),
      keyboard_(base::localeUsesUtf8(processEnvironment()) ? KeyEncoding::utf8 : KeyEncoding::singleBytes)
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

std::string PosixHost::rawCommandTail()
{
    std::string joined;
    for (const auto& argument : arguments_) {
        if (&argument != &arguments_.front())
            joined += ' ';
        joined += argument;
    }
    return joined;
}

void PosixHost::walkEnvironment(const std::function<bool(std::string_view entry)>& visit)
{
    walkProcessEnvironment(visit);
}

}  // namespace topscan::host
