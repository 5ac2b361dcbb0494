// Waiting for a child interpreter on a POSIX host, through to its end, following it when it is
// stopped by the user's job control.
#pragma once

#include "host/host.h"
#include "host/system_calls-posix.h"

#include <functional>

namespace topscan::host {

// One look at the child's state, taken as waitpid takes it: the system's own, or a test's script
// of the states a child goes through.
using ChildStateLook = std::function<posix::Result<int>(int child, int& status, int options)>;

// Waits until `child` has ended and tells how its command went: a child that exited with a
// non-zero status, or was ended by a signal, failed it. So did one whose end cannot be waited for:
// nothing tells what it did, and the next command starts only once it is gone.
CommandStatus waitForChild(int child, const ChildStateLook& look = posix::waitpid);

}  // namespace topscan::host
