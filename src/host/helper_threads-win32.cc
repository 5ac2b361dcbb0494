#include "host/helper_threads.h"

namespace topscan::host {

// Windows delivers a console's break to a thread of its own, never into another thread's call.
std::thread startHelperThread(std::function<void()> work)
{
    return std::thread(std::move(work));
}

}  // namespace topscan::host
