// The signal dispositions the program found when it started. A signal that was ignored then
// (nohup, `trap '' INT`, the SIGINT and SIGQUIT a shell ignores for its background jobs) stays
// ignored for the whole run and for every child, as shells and coreutils keep it.
#pragma once

namespace topscan::host {

// Notes the dispositions on its first call; the host calls it before it changes any.
void noteSignalsFoundAtStart();

bool ignoredAtStart(int signalNumber);

}  // namespace topscan::host
