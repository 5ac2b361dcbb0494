// The signal dispositions the program found when it started. A signal that was ignored then
// (nohup, `trap '' INT`, the SIGINT and SIGQUIT a shell ignores for its background jobs) stays
// ignored for the whole run and for every child, as shells and coreutils keep it.
#pragma once

#include <csignal>

namespace topscan::host {

// Every signal whose disposition the program changes at some point; all of them are below 32.
// A child gets these back at their defaults, but for those ignored at the start.
inline constexpr int changedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE, SIGXFSZ};

// Notes the dispositions on its first call; the host calls it before it changes any.
void noteSignalsFoundAtStart();

bool ignoredAtStart(int signalNumber);

}  // namespace topscan::host
