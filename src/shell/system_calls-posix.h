// The interpreter reaches the operating system through the program's one system-call layer
// (host/system_calls-posix.h) and through nothing else; it calls it `system`. Nothing in the
// interpreter includes a platform header.
#pragma once

#include "host/system_calls-posix.h"

namespace topscan::shell {

namespace system = host::posix;

}  // namespace topscan::shell
